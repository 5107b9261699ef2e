// Objects whose own syntax damage broke: bytes no reader knows inside a
// dictionary, brackets and strings that never close, a lost "endobj". They
// are read the tolerant way and written back as read; whole objects and
// stream data are never touched.
#include "pdf/syntax/ObjectSyntax.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/RepairChecks.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace std::string_literals;

struct SyntaxCase {
    const char* name;
    std::string object;
    std::optional<std::string> expected;   // nullopt: left as it stands
};

const SyntaxCase kSyntaxCases[] = {
    // Whole objects, however laid out, stay as they are.
    {"whole dictionary", "4 0 obj\n<< /Type /Page /Kids [1 0 R 2 0 R] /T (a(b)c\\)) /H <0aF3> >>\nendobj\n",
     std::nullopt},
    {"whole values of every kind", " 7 0 obj [true false null -1 +.5 3. /A#20B << >> [] (\\() <>] % note\nendobj",
     std::nullopt},
    {"whole stream with binary data", "5 0 obj\n<< /Length 9 >>\nstream\n\x85)]}>zq%#\nendstream\nendobj\n"s,
     std::nullopt},
    {"stream on one line", "5 0 obj << /Length 4 >> stream abcd endstream endobj\n", std::nullopt},
    {"a key in each of two dictionaries", "4 0 obj\n<< /A 1 /D << /A 2 >> >>\nendobj\n", std::nullopt},
    {"stream named in a comment", "9 0 obj\n<< /P << /C 10 0 R % not a stream\n>> /Length 4 >>\nstream\n345\nendstream\nendobj\n",
     std::nullopt},
    {"not an object", "trailer\n<< /Size 3 \x85 >>\n", std::nullopt},
    // Damaged ones.
    {"unknown bytes where a key stands", "4 0 obj\n<< /Type /Page \x85zq\xff /Rotate 90 >>\nendobj\n",
     "4 0 obj\n<</Type/Page/Rotate 90>>\nendobj\n"},
    {"a dictionary where a key stands: its entries are the object's",
     "4 0 obj\n<< << /Type /Page /Rotate 90 >>\nendobj\n", "4 0 obj\n<</Type/Page/Rotate 90>>\nendobj\n"},
    {"a doubled opener closed twice", "4 0 obj\n<< << /A 1 >> /B 2 >>\nendobj\n", "4 0 obj\n<</A 1/B 2>>\nendobj\n"},
    {"a key whose value was lost", "4 0 obj\n<< /A \x85\x90 /B 1 0 R /C >>\nendobj\n",
     "4 0 obj\n<</B 1 0 R>>\nendobj\n"},
    {"a key given twice: the last value stands", "4 0 obj\n<< /Type /ExtGState /A 1 /Type /X /B [<< /C 1 /C 2 >>] >>\nendobj\n",
     "4 0 obj\n<</A 1/Type/X/B[<</C 2>>]>>\nendobj\n"},
    {"a key given twice, once with escapes", "4 0 obj\n<< /T#79pe /A /T#pe 1 /Type /B /T#23pe 2 >>\nendobj\n",
     "4 0 obj\n<</Type/B/T#23pe 2>>\nendobj\n"},
    {"a key given twice across a doubled opener", "4 0 obj\n<< /Type /Catalog << /Type /Pages /Count 0 >> >>\nendobj\n",
     "4 0 obj\n<</Type/Pages/Count 0>>\nendobj\n"},
    {"stray closing brackets", "4 0 obj\n[1 2 ) 3 } > 4 0 R]\nendobj\n", "4 0 obj\n[1 2 3 4 0 R]\nendobj\n"},
    {"hex string holding other bytes", "4 0 obj\n<< /ID <12zz34> /N 1 >>\nendobj\n",
     "4 0 obj\n<</ID<12>/N 1>>\nendobj\n"},
    {"array that never closes", "4 0 obj\n<< /Kids [3 0 R 4 0 R >>\nendobj\n",
     "4 0 obj\n<</Kids[3 0 R 4 0 R]>>\nendobj\n"},
    {"dictionary cut by endobj", "4 0 obj\n<< /A 1 /B << /C 2 endobj\n", "4 0 obj\n<</A 1/B<</C 2>>>>\nendobj\n"},
    {"string that never closes", "4 0 obj\n<< /T (ab(c\\", "4 0 obj\n<</T(ab(c))>>\nendobj\n"},
    {"dictionary cut inside its closing brackets", "4 0 obj\n<< /Type /Page /Contents 6 0 R\n>",
     "4 0 obj\n<</Type/Page/Contents 6 0 R>>\nendobj\n"},
    {"empty name before a number", "4 0 obj\n<< / 6 \x85 >>\nendobj\n", "4 0 obj\n<</ 6>>\nendobj\n"},
    {"stray # in a name", "4 0 obj\n<< /A#zz 1 /B#41 2 >>\nendobj\n", "4 0 obj\n<</A#23zz 1/B#41 2>>\nendobj\n"},
    {"bytes after the value", "4 0 obj\n5 \x85 6 0 obj\nendobj\n", "4 0 obj\n5\nendobj\n"},
    {"nothing readable", "4 0 obj\n\x85\x86 }\nendobj\n", "4 0 obj\nnull\nendobj\n"},
    {"endobj lost to zeros", "4 0 obj\n<< /A 1 >>\nend\0\0\0\0"s, "4 0 obj\n<</A 1>>\nendobj\n"},
    {"stream whose endobj was lost", "5 0 obj\n<< /Length 3 >>\nstream\n\x85\x86\x87\nendstream\nend\0\0"s,
     "5 0 obj\n<</Length 3>>\nstream\n\x85\x86\x87\nendstream\nendobj\n"s},
    // The next object lost its header: its data after this stream's
    // "endstream", where the length lands, has no number to go under.
    {"stream running into a headless one",
     "5 0 obj\n<< /Length 3 >>\nstream\nabc\nendstream\n\0\0 /Length 2 >>\nstream\nxy\nendstream\nendobj\n"s,
     "5 0 obj\n<</Length 3>>\nstream\nabc\nendstream\nendobj\n"},
    // The repeat left out, the last /Length is the stream's: the data ends
    // where it lands on every reading.
    {"stream whose /Length is given twice",
     "5 0 obj\n<< /Length 3 /Length 8 >>\nstream\nabcdefgh\nendstream\nendstream\nendobj\n"s,
     "5 0 obj\n<</Length 8>>\nstream\nabcdefgh\nendstream\nendobj\n"s},
    {"stream dictionary with unknown bytes, data kept",
     "5 0 obj\n<< /Length 4 \x85q >>\nstream\n)]\x85>\nendstream\nendobj\n"s,
     "5 0 obj\n<</Length 4>>\nstream\n)]\x85>\nendstream\nendobj\n"s},
    // The inner dictionary's /Length is the stream's: its data ends where
    // that length lands, not at the last "endstream".
    {"stream length inside a doubled opener",
     "5 0 obj\n<< << /Length 3\nstream\nabc\nendstream\nendstream\n"s,
     "5 0 obj\n<</Length 3>>\nstream\nabc\nendstream\nendobj\n"s},
};

}  // namespace

TEST(ObjectSyntax, DamagedObjectsAreWrittenAsReadAndWholeOnesKept)
{
    fixture::RunningScope running;
    for (const SyntaxCase& c : kSyntaxCases) {
        EXPECT_EQ(pdf::SyntaxMended(c.object), c.expected) << c.name;
        // What the stage writes reads whole the next time.
        if (c.expected) {
            EXPECT_EQ(pdf::SyntaxMended(*c.expected), std::nullopt) << c.name;
        }
    }
}

// What a scanner keeps of an object whose text the file's end cut, with no
// "endobj" and no next header: a dictionary cut between its entries, which
// the mending closes. Not a value the cut may have shortened (a number, a
// name, a string, a nested dictionary or array), not an array (a widths
// table cut part-way), not a bare value, a stream or what has its "endobj".
TEST(ObjectSyntax, OnlyADictionaryCutBetweenItsEntriesClosesWhereTheFileCutIt)
{
    fixture::RunningScope running;
    const struct {
        std::string object;
        bool closes;
    } cases[] = {
        {"3 0 obj\n<< /Type /Page /Contents 6 0 R\n/Parent 2 0 R\n>", true},
        {"3 0 obj\n% a comment\n<< /MediaBox [0 0 612 792] /Resources << /Font 5 0 R >>", true},
        {"3 0 obj\n<< /A 1 >>\n\0\0\0\0"s, true},
        {"3 0 obj\n<< /Type /Page /Resources << /Font << /F1 4 0 R", false},
        {"3 0 obj\n<< /Type /Page /MediaBox [0 0 61", false},
        {"3 0 obj\n<< /Type /Page /Parent 2 0", false},
        {"3 0 obj\n<< /Type /Pag", false},
        {"3 0 obj\n<< /T (a cut string", false},
        {"3 0 obj\n[ 0[ 750] 3[ 278] 68[ 5", false},
        {"3 0 obj\n[1 0 R 2 0 R]", false},
        {"3 0 obj\n120", false},
        {"3 0 obj\n<< /A 1 >>\nendobj\n", false},
        {"3 0 obj\n<< /A 1 endobj\n", false},
        {"3 0 obj\n<< /Length 9 >>\nstream\nabc", false},
        {"trailer\n<< /Size 3 /Root 1 0 R", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pdf::ClosesWhereCut(c.object), c.closes) << c.object;
}

// The fast first check and the tokeniser find the same shape: where the
// value ends, what follows it, the stream's direct /Length. Forms that read
// whole and forms that only look so.
TEST(ObjectSyntax, FastCheckAgreesWithTheTokeniser)
{
    fixture::RunningScope running;
    const std::string deep = "4 0 obj\n" + std::string(70, '[') + std::string(70, ']') + "\nendobj\n";
    const struct {
        const char* name;
        std::string object;
        bool whole;
    } cases[] = {
        {"references in an array", "4 0 obj\n[1 2 3 R 4 5 R /A 6 0 R]\nendobj\n", true},
        {"an R after one integer", "4 0 obj\n[1 0 R 2 R]\nendobj\n", false},
        {"an R after a signed integer", "4 0 obj\n[+1 0 R]\nendobj\n", false},
        {"a reference as the value", "4 0 obj 12 0 R endobj", true},
        {"two integers as the value", "4 0 obj 12 0 endobj", false},
        {"a dictionary value followed by an integer", "4 0 obj << /A 1 2 >> endobj", false},
        {"comments between tokens", "4 0 obj\n<< /A % c\n1 % d\n0 %e\nR >>\nendobj\n", true},
        {"direct length", "4 0 obj\n<< /Length 3 >>\nstream\nabc\nendstream\nendobj\n", true},
        // A key given twice is damage: its last value stands.
        {"indirect length, then a direct one",
         "4 0 obj\n<< /Length 9 0 R /Length 3 >>\nstream\nabc\nendstream\nendobj\n", false},
        {"length in an inner dictionary", "4 0 obj\n<< /D << /Length 3 >> >>\nstream\nabc\nendstream\nendobj\n",
         true},
        {"length beyond 64 bits", "4 0 obj\n<< /Length 99999999999999999999 >>\nstream\nabc\nendstream\nendobj\n",
         true},
        {"real length", "4 0 obj\n<< /Length 3.0 >>\nstream\nabc\nendstream\nendobj\n", true},
        {"stream keyword on the data's line", "4 0 obj << /Length 4 >> stream abcd endstream endobj", true},
        {"names, strings, hex strings", "4 0 obj [/A#41 / (a\\)(b)) <0a 1B\n> <<>> [] -.5 true]\nendobj", true},
        {"a stray # in a name", "4 0 obj [/A#4]\nendobj", false},
        {"a name ending in #", "4 0 obj /A# endobj", false},
        {"hex string with other bytes", "4 0 obj <0ag> endobj", false},
        {"a lone >", "4 0 obj [1 > 2] endobj", false},
        {"no endobj", "4 0 obj\n<< /A 1 >>\n", true},
        {"words after the value", "4 0 obj\n<< /A 1 >> x endobj", false},
        {"bytes before the stream keyword", "4 0 obj\n<< /Length 1 >> x\nstream\na\nendstream\nendobj", false},
        {"endobj inside a dictionary", "4 0 obj << /A endobj", false},
        {"a dictionary where a key stands", "4 0 obj << << /A 1 >> >> endobj", false},
        {"nesting deeper than the fast check goes", deep, true},
    };
    for (const auto& c : cases) {
        const auto fast = pdf::WholeShape(c.object, false);
        EXPECT_EQ(fast, pdf::WholeShape(c.object, true)) << c.name;
        EXPECT_EQ(fast.has_value(), c.whole) << c.name;
    }
    const auto length = [](const std::string& object) { return pdf::WholeShape(object, false).value().length; };
    EXPECT_EQ(length("4 0 obj\n<< /Length 3 >>\nstream\nabc\nendstream\nendobj\n"), 3u);
    EXPECT_EQ(length("4 0 obj\n<< /D << /Length 3 >> >>\nstream\nabc\nendstream\nendobj\n"), std::nullopt);
}

// Nesting no document has is left as it stands, without exhausting the
// stack; so are more keys than the reader compares, repeats and all.
TEST(ObjectSyntax, NestingOrKeysBeyondAnyDocumentAreLeftAlone)
{
    fixture::RunningScope running;
    const std::string object = "4 0 obj\n" + std::string(100000, '[') + " \x85 endobj\n";
    EXPECT_EQ(pdf::SyntaxMended(object), std::nullopt);
    std::string keys;
    for (int i = 0; i < 1200; ++i)
        keys += "/K" + std::to_string(i % 600) + " 1 ";
    EXPECT_EQ(pdf::SyntaxMended("4 0 obj\n<< " + keys + ">>\nendobj\n"), std::nullopt);
}

// Bytes written over a page's dictionary, and zeros over a page's "endobj"
// and the header after it: both modes write objects strict readers accept,
// every page is kept, and where nothing but syntax was lost the pages
// render as the intact file's.
TEST(ObjectSyntax, DamagedObjectsComeBackReadableInBothModes)
{
    fixture::TempDir dir;
    fixture::RunningScope running;
    fixture::PdfSpec spec;
    spec.pages = 2;
    const fixture::PdfFile intact = fixture::BuildPdf(spec);
    const auto intactPath = dir / "intact.pdf";
    fixture::WriteFile(intactPath, intact.bytes);
    const auto expectedPages = fixture::RenderGreyPages(intactPath, dir / "intact");

    const int page = intact.pages[0];
    const struct {
        const char* name;
        std::string bytes;
        bool rendersAsIntact;
    } cases[] = {
        {"unknown bytes in a page",
         [&] {
             std::string bytes = intact.bytes;
             bytes.insert(bytes.find("/Parent", intact.offsets.at(page)), "\x85\xc3zq) } #x ");
             return bytes;
         }(),
         true},
        // The content stream's header goes with it: that page shows nothing.
        {"zeros over endobj and the next header",
         [&] {
             std::string bytes = intact.bytes;
             const size_t endobj = intact.ObjectRange(page).second - 6;
             fixture::ZeroRange(bytes, endobj + 3, endobj + 43);
             return bytes;
         }(),
         false},
    };
    for (const auto& c : cases) {
        const auto source = dir / (std::string(c.name) + ".pdf");
        fixture::WriteFile(source, c.bytes);
        for (const auto& [mode, repair] : fixture::kRepairModes) {
            SCOPED_TRACE(std::string(c.name) + " / " + mode);
            const auto pages = fixture::RepairedCleanAndRendered(mode, repair, source, dir.path(), c.name);
            if (expectedPages.empty())
                continue;   // no renderer installed
            ASSERT_EQ(pages.size(), expectedPages.size());
            for (size_t i = 0; i < pages.size() && c.rendersAsIntact; ++i)
                EXPECT_TRUE(pages[i] == expectedPages[i]) << "page " << i + 1 << " renders otherwise";
        }
    }
}
