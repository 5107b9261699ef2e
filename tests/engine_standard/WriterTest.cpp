/*
 * Runs small PDF texts, many of them damaged, through a scanned engine and checks what its two
 * writers put out, the repairing one and the fallback. The output is compared byte for byte, by
 * fragments, or through the offsets in its cross-reference table. An engine keeps its object
 * bytes, highest number and found catalog between writes, so a test that writes twice on one
 * engine depends on the order of its calls. The process-wide running flag is shared as well:
 * clearing it stops a writer on entry or in the middle of the body.
 */
#include "pdf/syntax/ByteText.h"
#include "runstate/RecoveryJob.h"
#include "tests/engine_standard/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using enginetest::InUseEntries;
using enginetest::Obj;
using enginetest::RepairedBytes;
using enginetest::ScannedEngine;

// The version line takes 10 bytes and the binary comment 7, so the first new object starts at
// offset 17. The tests below rely on that number in their substr calls and expected entries.
const std::string kHeader{"%PDF-1.4\r\n%\xB5\xB5\xB5\xB5\r\n", 17};
// Appending the literal "\0" to a std::string adds nothing, because it reads as an empty C string.
// Sources that need a NUL byte take it from here.
const std::string kNul(1, '\0');
// Expected in the trailer when the source has neither an ID of its own nor an Encrypt entry.
const std::string kFixedId = "/ID[<F5DD2E05F09FFF4C81FB1D28F22ED7A9><F5DD2E05F09FFF4C81FB1D28F22ED7A9>]";

// Every in-use entry names the first byte of its object's number.
void ExpectEntriesPointAtHeaders(const std::string& pdf)
{
    const auto entries = InUseEntries(pdf);
    // Without this check an output whose table has no in-use entries would pass, since the loop
    // would compare nothing.
    ASSERT_FALSE(entries.empty());
    // The 6 is the length of " 0 obj", so entry 12 compares 8 bytes. An entry that points at a
    // blank before the number, or at its second digit, fails.
    for (const auto& [number, offset] : entries)
        EXPECT_EQ(pdf.compare(offset, std::to_string(number).size() + 6, std::to_string(number) + " 0 obj"), 0)
            << "entry " << number << " at " << offset;
}

// Pins the whole layout once: header, new catalog, new page node, the surviving source objects,
// the source trailer, separator, table and new trailer. The old node 2 is the one object not
// copied, because the new node replaces it.
TEST(StandardWriter, AllObjectsSurviveExactBytes)
{
    // Obj ends its lines with a bare LF while the writer's own objects use CRLF, which lets the
    // expected text tell a copied object from a new one with the same number.
    const std::string source = "%PDF-1.4\n" + Obj(1, "<</Type/Catalog/Pages 2 0 R>>") +
                               Obj(2, "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2>>") +
                               Obj(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]>>") +
                               Obj(4, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]>>") +
                               "trailer\n<</Size 5/Root 1 0 R>>\n%%EOF\n";
    // The offsets add up from the pieces. The new catalog takes 9 + 29 + 10 = 48 bytes, so the new
    // node starts at 17 + 48 = 65; that node takes 63, so the copied catalog starts at 128. Its 45
    // bytes lead to 173 and the 63 of page 3 to 236. Page 4 ends at 299, the 37 bytes of old
    // trailer at 336, and two line ends put "xref" at 340.
    const std::string expected =
        kHeader +
        "1 0 obj\r\n<</Type/Catalog/Pages 2 0 R>>\r\nendobj\r\n"
        "2 0 obj\r\n<</Type/Pages/Count 2/Kids[ 3 0 R 4 0 R ] >>\r\nendobj\r\n" +
        Obj(1, "<</Type/Catalog/Pages 2 0 R>>") + Obj(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]>>") +
        Obj(4, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]>>") +
        "trailer\n<</Size 5/Root 1 0 R>>\n%%EOF\n"
        "\r\n"
        "\r\nxref\r\n0 5\r\n"
        "0000000000 65535 f\r\n"
        "0000000128 00000 n\r\n"   // the old catalog, rewritten in full, keeps the root
        "0000000065 00000 n\r\n"   // the new node
        "0000000173 00000 n\r\n"
        "0000000236 00000 n\r\n"
        "trailer\r\n<</Size 5/Root 1 0 R" +
        kFixedId + " >>\r\nstartxref\r\n340\r\n%%EOF";
    EXPECT_EQ(RepairedBytes(source), expected);
}

// One source for the repairing writer, with fragments that show which numbers it chose for the
// page node and the catalog and what it did to the old objects.
struct PlanCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::string source;
    // Each fragment may stand anywhere in the output. Where position matters the fragment carries
    // its surroundings, such as kHeader in front of the new catalog.
    std::vector<std::string> present;
    // Fragments here depend on line ends too: "Pages 12 0 R>>\n" cannot match the new catalog,
    // which ends in CRLF, so it matches only a copied catalog that was rewritten.
    std::vector<std::string> absent;
};

// The cases cover how the node's number is chosen. The lowest existing Pages object wins: 3 over
// 9. With none, the lowest number named by a Parent is taken: 6 over 8. With neither, a fresh
// number is used, even if the catalog names one: pages 2 is dropped for 5. References in copied
// objects are changed in place, so a shorter number is padded with a blank ("/Parent 10 0 R"
// becomes "/Parent 3 0 R ") and a longer one is not written at all.
const std::vector<PlanCase>& PlanCases()
{
    // A catalog without a usable number gets one past those in use: objects up to 10 give catalog
    // 11 and Size 12. If the lost node already claims the next number, 3 after a highest of 2, the
    // catalog moves on to 4. Number 8000000 splits the table into a section for 0 to 3 and one for
    // 8000000 and 8000001, instead of listing the gap. Fillers are ordered as text, so 12 comes
    // before 7 although the source names 7 first.
    static const std::vector<PlanCase> cases = {
        {"LowestNodeBecomesRootAndParentsArePadded",
         Obj(1, "<</Type /Catalog/Pages 9 0 R>>") + Obj(3, "<</Type /Pages/Kids[4 0 R]/Count 1>>") +
             Obj(4, "<</Type /Page/Parent 10 0 R/MediaBox[0 0 1 1]>>") +
             Obj(5, "<</Type /Page/Parent 9 0 R/Resources<<>>>>") + Obj(9, "<</Type /Pages/Kids[3 0 R 5 0 R]/Count 2>>"),
         {"\r\n1 0 obj\r\n<</Type/Catalog/Pages 3 0 R>>", "3 0 obj\r\n<</Type/Pages/Count 2/Kids[ 4 0 R 5 0 R ] >>",
          "<</Type /Catalog/Pages 3 0 R>>", "/Parent 3 0 R /MediaBox", "/Parent 3 0 R/Resources"},
         {"/Type /Pages/Kids", "9 0 obj"}},
        {"NoNodeLowestParentAndFreshCatalog",
         Obj(3, "<</Type/Page/Parent 8 0 R/A 1>>") + Obj(4, "<</Type/Page/Parent 6 0 R/A 1>>") + Obj(10, "<<>>"),
         {kHeader + "11 0 obj\r\n<</Type/Catalog/Pages 6 0 R>>", "6 0 obj\r\n<</Type/Pages/Count 2/Kids[ 3 0 R 4 0 R ] >>",
          "/Parent 6 0 R/A 1", "/Size 12/Root 11 0 R"},
         {}},
        {"ParentNamingALostLastNodeKeepsTheCatalogApart",
         Obj(1, "<</Type/Page/Parent 3 0 R/A 1>>") + Obj(2, "<<>>"),
         {kHeader + "4 0 obj\r\n<</Type/Catalog/Pages 3 0 R>>", "3 0 obj\r\n<</Type/Pages/Count 1/Kids[ 1 0 R ] >>"},
         {}},
        {"ObjectLikeNodeAndCatalogKeepsThemApart",
         Obj(1, "<</Type /Pages/Kids[2 0 R]/Type /Catalog/Pages 3 0 R>>") + Obj(2, "<</Type /Page/Parent 1 0 R/A 1>>"),
         {kHeader + "5 0 obj\r\n<</Type/Catalog/Pages 1 0 R>>", "1 0 obj\r\n<</Type/Pages/Count 1/Kids[ 2 0 R ] >>",
          "/Root 5 0 R"},
         {}},
        {"LargeNumberGivesATableInSections",
         Obj(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>") + Obj(3, "<</Type/Page/Parent 2 0 R/A 1>>") +
             Obj(8000000, "<<>>"),
         {"\r\nxref\r\n0 4\r\n0000000001 65535 f\r\n0000000000 00000 f\r\n",
          "00000 n\r\n8000000 2\r\n", "/Size 8000002/Root 8000001 0 R"},
         {}},
        {"NumbersOutsideTheRangeAreNoObjects",
         Obj(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>") +
             Obj(3, "<</Type/Page/Parent 2 0 R/Resources<</ExtGState<</GS0 2147483647 0 R>>>>>>") +
             Obj(2147483647, "<</Type/Page/Parent 2 0 R/B 1>>") + Obj(-1, "<</Type/Catalog/Pages 2 0 R>>") +
             "trailer\n<</Root 4294967295 0 R>>\n%%EOF\n",
         {kHeader + "4 0 obj\r\n<</Type/Catalog/Pages 2 0 R>>", "/Kids[ 3 0 R ] >>", "\r\nxref\r\n0 5\r\n",
          "/Size 5/Root 4 0 R"},
         {"2147483647 0 obj", "-1 0 obj", "/B 1"}},
        {"SecondCatalogTakesOverFromOneWithoutPages",
         Obj(1, "<</Type/Catalog/Outlines 7 0 R>>") + Obj(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>") +
             Obj(3, "<</Type/Page/Parent 2 0 R/A 1>>") + Obj(4, "<</Type/Catalog/Pages 2 0 R>>"),
         {kHeader + "4 0 obj\r\n<</Type/Catalog/Pages 2 0 R>>", "/Root 4 0 R"},
         {}},
        {"ParentEndingTheDictionaryStays",
         Obj(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>") + Obj(3, "<</Type/Page/A 1/Parent 9 0 R>>"),
         {"/Parent 9 0 R>>"},
         {}},
        {"LongerPagesReferenceIsNotWritten",
         Obj(1, "<</Type/Catalog/Pages 3 0 R>>") + Obj(12, "<</Type/Pages/Kids[13 0 R]/Count 1>>") +
             Obj(13, "<</Type/Page/Parent 3 0 R/A 1>>"),
         {"\r\n1 0 obj\n<</Type/Catalog/Pages 3 0 R>>", "/Parent 3 0 R/A 1", kHeader + "1 0 obj\r\n<</Type/Catalog/Pages 12 0 R>>"},
         {"Pages 12 0 R>>\n", "Pages 12 0 \n"}},
        {"NoPageTreeNumberGetsAFreshOne",
         Obj(1, "<</Type/Catalog/Pages 2 0 R>>") + Obj(3, "<</Type /Page/A 1>>"),
         {kHeader + "1 0 obj\r\n<</Type/Catalog/Pages 5 0 R>>", "5 0 obj\r\n<</Type/Pages/Count 1/Kids[ 3 0 R ] >>",
          "\n<</Type/Catalog/Pages 5 0 R>>"},
         {}},
        {"GraphicsStatesGetFillersInTextOrder",
         Obj(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>") +
             Obj(3, "<</Type/Page/Parent 2 0 R/Resources<</ExtGState<</GS0 7 0 R/GS1 12 0 R>>>>>>") +
             Obj(7, "<</Type/ExtGState/CA 1>>"),
         {"endobj\n\r\n12 0 obj \r\n << >> \r\n endobj\r\n7 0 obj \r\n << >> \r\n endobj\r\n\r\nxref"},
         {}},
        {"NoGraphicsStateMeansSeparatorThenTable",
         Obj(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>") + Obj(3, "<</Type/Page/Parent 2 0 R/A 1>>"),
         {"endobj\n\r\n\r\nxref\r\n"},
         {" << >> "}},
        {"StreamWithoutEndGetsOne",
         Obj(2, "<</Type/Pages/Kids[]/Count 0>>") + "4 0 obj\n<</Length 3>>\nstream\nabc\nendobj\n",
         {"stream\nabc\nendobj\n\r\nendstream\r\n"},
         {}},
        {"StreamWithNulAndEndKeepsIt",
         Obj(2, "<</Type/Pages/Kids[]/Count 0>>") + "4 0 obj\n<</Length 3>>\nstream\na" + kNul + "c\nendstream\nendobj\n",
         {"a" + kNul + "c\nendstream\nendobj\n\r\n\r\nxref"},
         {"\r\nendstream\r\n"}},
        {"FirstTrailerInBodyRootFromLast",
         Obj(2, "<</Type/Pages/Kids[]/Count 0>>") + "trailer\n<</Root 5 0 R>>\n%%EOF\n" +
             "trailer\n<</Root 6 0 R>>\n%%EOF\n",
         // The trailer span runs seven bytes into the "%%EOF" line: one byte of the next line.
         {kHeader + "6 0 obj\r\n<</Type/Catalog/Pages 2 0 R>>", "trailer\n<</Root 5 0 R>>\n%%EOF\nt\r\n"},
         {"<</Root 6 0 R>>\n%%EOF"}},
    };
    return cases;
}

class PlanTable : public ::testing::TestWithParam<PlanCase> {};

// Applies the same checks to every case: the wanted fragments, the unwanted ones, the closing
// marker and the table's offsets.
TEST_P(PlanTable, OutputHoldsThePlan)
{
    const PlanCase& c = GetParam();
    const std::string output = RepairedBytes(c.source);
    // Has to come before the substr below, where size() - 5 would wrap around on an empty output
    // and make substr throw.
    ASSERT_FALSE(output.empty());
    for (const std::string& text : c.present)
        EXPECT_NE(output.find(text), std::string::npos) << "missing: " << text << "\nin:\n" << output;
    for (const std::string& text : c.absent)
        EXPECT_EQ(output.find(text), std::string::npos) << "unexpected: " << text << "\nin:\n" << output;
    EXPECT_EQ(output.substr(output.size() - 5), "%%EOF");
    ExpectEntriesPointAtHeaders(output);
}

INSTANTIATE_TEST_SUITE_P(StandardWriter, PlanTable, ::testing::ValuesIn(PlanCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// "/Pages 3 0 R" has no room for "12 0 R", so the old catalog stays as it was and must not be the
// root. The catalog remains pending and entry 1 names the new copy at 17. When the rewrite fits,
// the entry names the old catalog in the body instead.
TEST(StandardWriter, RefusedCatalogRewriteLeavesTheRootToTheNewCatalog)
{
    ScannedEngine s(Obj(1, "<</Type/Catalog/Pages 3 0 R>>") + Obj(12, "<</Type/Pages/Kids[13 0 R]/Count 1>>") +
                    Obj(13, "<</Type/Page/Parent 3 0 R/A 1>>"));
    const std::string output = s.Repaired();
    EXPECT_TRUE(s.engine.m_catalogPending);
    EXPECT_EQ(InUseEntries(output).at(1), 17u);
}

// Objects that do not start at the beginning of a line still need exact entries: 5 follows two
// blanks, and 13 follows an endobj on the same line.
TEST(StandardWriter, EntriesSkipLeadingBlanksAndNeverListNumberZero)
{
    const std::string output = RepairedBytes(Obj(2, "<</Type/Pages/Kids[]/Count 0>>") + "  5 0 obj\n<<>>\nendobj\n" +
                                             "6 0 obj\n<<>>\nendobj 13 0 obj\n<<>>\nendobj\n");
    const auto entries = InUseEntries(output);
    // Stepping back two bytes from the entry shows that the blanks were copied and that the offset
    // lies behind them, on the digit 5.
    EXPECT_EQ(output.compare(entries.at(5) - 2, 9, "  5 0 obj"), 0);
    EXPECT_EQ(entries.count(0), 0u);
    ExpectEntriesPointAtHeaders(output);
}

// One set of source trailers, appended to the same four objects each time.
struct TrailerCase {
    const char* name;
    std::string trailers;
    std::string expectedEntries;   // between "/Root n 0 R" and " >>"
};

// Info and Encrypt are named only if the object they refer to was written: 5 and 6 exist, 9 and 8
// do not. A direct Encrypt dictionary is copied whole, nested brackets included. The ID comes from
// the trailer that holds Encrypt, so <01><02> wins over the later <03><04>. An encrypted source
// without an ID gets none rather than the fixed one, since the standard encryption derives its key
// from the ID.
TEST(StandardWriter, TrailerCarriesWhatTheSourceNamesAndWasWritten)
{
    const std::string objects = Obj(1, "<</Type/Catalog/Pages 2 0 R>>") + Obj(2, "<</Type/Pages/Kids[]/Count 0>>") +
                                Obj(5, "<</Title(t)>>") + Obj(6, "<</Filter/Standard/V 1>>");
    const std::vector<TrailerCase> cases = {
        {"InfoWritten", "trailer\n<</Root 1 0 R/Info 5 0 R>>\n%%EOF\n", "/Info 5 0 R" + kFixedId},
        {"InfoLost", "trailer\n<</Root 1 0 R/Info 9 0 R>>\n%%EOF\n", kFixedId},
        {"OwnIdWhenNotEncrypted", "trailer\n<</Root 1 0 R/ID [<AB><CD>]>>\n%%EOF\n", "/ID[<AB><CD>]"},
        {"EncryptAndIdFromFirstTrailer",
         "trailer\n<</Root 1 0 R/Encrypt 6 0 R\n/ID[<01><02>]>>\n%%EOF\ntrailer\n<</Root 1 0 R/ID[<03><04>]>>\n%%EOF\n",
         "/Encrypt 6 0 R/ID[<01><02>]"},
        {"EncryptFromLastTrailer",
         "trailer\n<</Root 1 0 R>>\n%%EOF\ntrailer\n<</Root 1 0 R/Info 5 0 R/Encrypt 6 0 R/ID[<03><04>]>>\n%%EOF\n",
         "/Info 5 0 R/Encrypt 6 0 R/ID[<03><04>]"},
        {"EncryptedWithoutIdGetsNone", "trailer\n<</Root 1 0 R/Encrypt 6 0 R>>\n%%EOF\n", "/Encrypt 6 0 R"},
        {"DirectEncryptDictionary", "trailer\n<</Root 1 0 R/Encrypt <</Filter/Standard/O<</x 1>>>>>>\n%%EOF\n",
         "/Encrypt <</Filter/Standard/O<</x 1>>>>"},
        {"LostEncryptDictionaryIsNotNamed", "trailer\n<</Root 1 0 R/Encrypt 8 0 R/ID[<01><02>]>>\n%%EOF\n", "/ID[<01><02>]"},
    };
    for (const TrailerCase& c : cases) {
        const std::string output = RepairedBytes(objects + c.trailers);
        // The fragment is tied to Root in front and startxref behind, so an additional entry or a
        // different order fails as well.
        EXPECT_NE(output.find("/Root 1 0 R" + c.expectedEntries + " >>\r\nstartxref"), std::string::npos)
            << c.name << "\n" << output;
    }
}

// Writes three times on one engine to pin what each write leaves for the next: the first uses up
// the scanned nodes and the pending catalog, the second must manage without them, and the fallback
// runs last on the numbers both have raised.
TEST(StandardWriter, SecondWriteAndFallbackOnTheSameEngine)
{
    ScannedEngine s("%PDF-1.4\n" + Obj(1, "<</Type/Catalog/Pages 3 0 R/Outlines 6 0 R>>") +
                    Obj(3, "<</Type/Pages/Kids[4 0 R 5 0 R]/Count 2>>") + Obj(4, "<</Type/Page/Parent 3 0 R/A 1>>") +
                    Obj(5, "<</Type/Page/Parent 3 0 R/A 1>>") + Obj(6, "<</Type/Outlines/Count 0>>") +
                    "trailer\n<</Root 1 0 R>>\n%%EOF\n");
    ASSERT_TRUE(s.scanned);
    EXPECT_EQ(s.engine.m_highestObjectNumber, 6u);

    const std::string first = s.Repaired();
    // The 38 characters are "1 0 obj" with its CRLF, 9, and the 29 of the dictionary.
    EXPECT_EQ(first.substr(17, 38), "1 0 obj\r\n<</Type/Catalog/Pages 3 0 R>>");
    EXPECT_NE(first.find("3 0 obj\r\n<</Type/Pages/Count 2/Kids[ 4 0 R 5 0 R ] >>"), std::string::npos);
    // The bare LF marks this as the copied catalog; the new one at 17 has CRLF after "obj".
    EXPECT_EQ(first.compare(InUseEntries(first).at(1), 9, "1 0 obj\n<"), 0);   // the old catalog, outlines and all

    // Nodes are gone, Parents already name 3, no catalog is pending: the new
    // catalog takes the number two above the scan's highest.
    const std::string second = s.Repaired();
    EXPECT_EQ(second.substr(17, 38), "8 0 obj\r\n<</Type/Catalog/Pages 3 0 R>>");
    EXPECT_NE(second.find("3 0 obj\r\n<</Type/Pages/Count 2/Kids[ 4 0 R 5 0 R ] >>"), std::string::npos);
    EXPECT_EQ(InUseEntries(second).at(8), 17u);
    EXPECT_NE(second.find("/Size 9/Root 8 0 R"), std::string::npos);
    ExpectEntriesPointAtHeaders(second);

    // The fallback drops pages and the catalog, counts the rest, and its
    // root comes from the catalog number the Standard writes found.
    const std::string fallback = s.Fallback();
    EXPECT_EQ(fallback.substr(17), "1 0 obj\r\n<</Type/Catalog/Pages 10 0 R>>\r\nendobj\r\n"
                                   "10 0 obj\r\n<</Type/Pages/Count 3/Kids[ 1 0 R] >>\r\nendobj\r\n" +
                                       Obj(6, "<</Type/Outlines/Count 0>>") +
                                       "trailer\n<</Root 1 0 R>>\n%%EOF\n"
                                       "\r\nxref\r\n0 11\r\n"
                                       "0000000002 65535 f\r\n"
                                       "0000000017 00000 n\r\n"
                                       "0000000003 00000 f\r\n"
                                       "0000000004 00000 f\r\n"
                                       "0000000005 00000 f\r\n"
                                       "0000000007 00000 f\r\n"
                                       "0000000123 00000 n\r\n"
                                       "0000000008 00000 f\r\n"
                                       "0000000009 00000 f\r\n"
                                       "0000000000 00000 f\r\n"
                                       "0000000066 00000 n\r\n"
                                       "trailer\r\n<</Size 11/Root 1 0 R" +
                                       kFixedId + " >>\r\nstartxref\r\n197\r\n%%EOF");
}

// The scan records once how much of each object the searches read; a
// Parent rewrite that removes the "(" opening a string puts the NUL inside
// it outside, and the record follows, for this write and the next.
TEST(StandardWriter, RecordedSearchedTextFollowsTheRewrites)
{
    // Objects 3 and 4 both hold a NUL inside a string. The Parent of 3 names 9 and has to be
    // changed, while that of 4 already names 2, so only 3 loses its opening bracket.
    ScannedEngine s("%PDF-1.4\n" + Obj(1, "<</Type/Catalog/Pages 2 0 R>>") +
                    Obj(2, "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2>>") +
                    Obj(3, "<</Type/Page/Parent 9 0 R(/MediaBox[0 0 9 9]" + kNul + ")>>") +
                    Obj(4, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 9 9](a" + kNul + ")>>") +
                    "trailer\n<</Root 1 0 R>>\n%%EOF\n");
    ASSERT_TRUE(s.scanned);
    // Recomputes the searched length from the buffer's current bytes and compares it with the
    // recorded one. A rewrite that changed the bytes without updating the record shows up here.
    const auto expectTrue = [&s](const char* when) {
        for (const auto& [ordinal, span] : s.engine.m_objectsInFileOrder) {
            const std::string_view bytes = s.engine.m_fileBuffer.view().substr(span.offset, span.length);
            EXPECT_EQ(span.searched, static_cast<int32_t>(pdf::CutAtNulOutsideStrings(bytes).size()))
                << when << ", object " << span.number;
        }
    };
    expectTrue("after the scan");
    const std::string first = s.Repaired();
    ASSERT_FALSE(first.empty());
    expectTrue("after the first write");
    // Equality alone would also hold if nothing had been rewritten, so this proves that the record
    // of object 3 really shrank.
    for (const auto& [ordinal, span] : s.engine.m_objectsInFileOrder) {
        if (span.number == 3) {
            EXPECT_LT(span.searched, span.length);   // the rewrite moved the end to the NUL
        }
    }
    ASSERT_FALSE(s.Fallback().empty());
    expectTrue("after the fallback");
}

// A source for the fallback writer and the two objects it must write right after the header.
struct FallbackCase {
    const char* name;
    std::string source;
    std::string newObjects;   // pieces 2 and 3
};

// The highest number goes up once on entry, once for the node and once for a catalog that has no
// number yet. A highest of 6 gives node 8 and, without any root, catalog 9; a catalog object or a
// trailer Root supplies 1 instead. Count is one more than the objects kept out of the page tree,
// the catalog included: 1, 5 and 6 give 4. "/Type /Page" with a blank is not taken for a page, so
// objects 2 and 3 give 3.
TEST(FallbackWriter, NumbersOfTheNewCatalogAndNode)
{
    const std::string objects = Obj(1, "<</Type/Catalog/Pages 2 0 R>>") + Obj(2, "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2>>") +
                                Obj(3, "<</Type/Page/Parent 2 0 R>>") + Obj(4, "<</Type/Page/Parent 2 0 R>>") +
                                Obj(5, "<</Type/Font>>") + Obj(6, "<</Subtype/Image>>");
    const std::string loose = Obj(5, "<</Type/Font>>") + Obj(6, "<</Subtype/Image>>");
    const std::vector<FallbackCase> cases = {
        {"LastCatalogGivesRoot", objects + "trailer\n<</Root 1 0 R>>\n%%EOF\n",
         "1 0 obj\r\n<</Type/Catalog/Pages 8 0 R>>\r\nendobj\r\n8 0 obj\r\n<</Type/Pages/Count 4/Kids[ 1 0 R] >>\r\nendobj\r\n"},
        {"TrailerRootWithoutCatalog", loose + "trailer\n<</Root 1 0 R>>\n%%EOF\n",
         "1 0 obj\r\n<</Type/Catalog/Pages 8 0 R>>\r\nendobj\r\n8 0 obj\r\n<</Type/Pages/Count 3/Kids[ 1 0 R] >>\r\nendobj\r\n"},
        {"NoRootAnywhere", loose,
         "9 0 obj\r\n<</Type/Catalog/Pages 8 0 R>>\r\nendobj\r\n8 0 obj\r\n<</Type/Pages/Count 3/Kids[ 1 0 R] >>\r\nendobj\r\n"},
        {"SpacedTypesAreCounted", Obj(2, "<</Type /Pages/Kids[]>>") + Obj(3, "<</Type /Page>>"),
         "6 0 obj\r\n<</Type/Catalog/Pages 5 0 R>>\r\nendobj\r\n5 0 obj\r\n<</Type/Pages/Count 3/Kids[ 1 0 R] >>\r\nendobj\r\n"},
    };
    for (const FallbackCase& c : cases) {
        // Each case needs a fresh engine, because a write raises the highest number and would
        // shift the numbers of the next case.
        ScannedEngine s(c.source);
        const std::string output = s.Fallback();
        EXPECT_EQ(output.substr(0, 17 + c.newObjects.size()), kHeader + c.newObjects) << c.name;
        ExpectEntriesPointAtHeaders(output);
    }
}

// A failed scan does not keep the fallback from writing. Starting from 0, the three raises give
// node 2 and catalog 3, and number 1 stays free.
TEST(FallbackWriter, EngineWithoutObjectsWritesTheFrame)
{
    ScannedEngine s("no markers at all\n");
    EXPECT_FALSE(s.scanned);
    // Raised once on entry, once for the node and once for the catalog.
    EXPECT_EQ(s.Fallback(), kHeader +
                                "3 0 obj\r\n<</Type/Catalog/Pages 2 0 R>>\r\nendobj\r\n"
                                "2 0 obj\r\n<</Type/Pages/Count 1/Kids[ 1 0 R] >>\r\nendobj\r\n"
                                "\r\nxref\r\n0 4\r\n"
                                "0000000001 65535 f\r\n"
                                "0000000000 00000 f\r\n"
                                "0000000065 00000 n\r\n"
                                "0000000017 00000 n\r\n"
                                "trailer\r\n<</Size 4/Root 3 0 R" +
                                kFixedId + " >>\r\nstartxref\r\n123\r\n%%EOF");
}

// The fallback takes its root from the number that the earlier write stored. The old object 1 is
// copied too, so the output holds two objects with that number, and the entry must name the new
// one at 17.
TEST(FallbackWriter, CatalogWithoutPagesAfterAStandardWriteStillGivesTheRoot)
{
    ScannedEngine s(Obj(1, "<</Type/Catalog/Outlines 3 0 R>>") + Obj(2, "<</Type/Pages/Kids[]/Count 0>>") +
                    Obj(3, "<<>>"));
    ASSERT_FALSE(s.Repaired().empty());
    EXPECT_EQ(s.engine.m_catalogNumber, 1);
    const std::string output = s.Fallback();
    EXPECT_EQ(output.compare(17, 9, "1 0 obj\r\n"), 0);
    EXPECT_NE(output.find(Obj(1, "<</Type/Catalog/Outlines 3 0 R>>")), std::string::npos);
    EXPECT_EQ(InUseEntries(output).at(1), 17u);
}

// Lets the failure tests below run unchanged against both writers.
enum class Writer { Repaired, Fallback };

bool Write(CVarkelAdvanceModeRecCls& engine, Writer writer, const std::filesystem::path& output,
           const std::filesystem::path& source)
{
    return writer == Writer::Repaired ? engine.WriteRepairedPdf(output, source) : engine.WriteFallbackPdf(output, source);
}

class WriterFailures : public ::testing::TestWithParam<Writer> {};

// The flag is cleared only after the scan, so it is the writer that sees it. The check must come
// before the output is created and before the highest number is raised, or a refused write would
// leave traces.
TEST_P(WriterFailures, StopOnEntryWritesNothing)
{
    ScannedEngine s(Obj(1, "<</Type/Catalog/Pages 2 0 R>>"));
    const uint32_t highest = s.engine.m_highestObjectNumber;
    fixture::RunningScope stopped(0);
    EXPECT_FALSE(Write(s.engine, GetParam(), s.dir / "out.pdf", s.source));
    EXPECT_FALSE(std::filesystem::exists(s.dir / "out.pdf"));
    EXPECT_EQ(s.engine.m_highestObjectNumber, highest);
}

// The first path is a directory and the second lies in a directory that does not exist, so opening
// fails for two different reasons.
TEST_P(WriterFailures, OutputThatCannotBeCreated)
{
    ScannedEngine s(Obj(1, "<</Type/Catalog/Pages 2 0 R>>"));
    fixture::RunningScope running;
    EXPECT_FALSE(Write(s.engine, GetParam(), s.dir.path(), s.source));
    EXPECT_FALSE(Write(s.engine, GetParam(), s.dir / "missing" / "out.pdf", s.source));
}

// The source is removed after the scan. The empty file shows that the output is created before the
// source is needed, and that nothing is written once the source turns out to be missing.
TEST_P(WriterFailures, SourceGoneLeavesAnEmptyOutput)
{
    ScannedEngine s(Obj(1, "<</Type/Catalog/Pages 2 0 R>>"));
    std::filesystem::remove(s.source);
    fixture::RunningScope running;
    EXPECT_FALSE(Write(s.engine, GetParam(), s.dir / "out.pdf", s.source));
    EXPECT_EQ(std::filesystem::file_size(s.dir / "out.pdf"), 0u);
}

// /dev/full opens normally and fails each write with "no space left". A small output may stay in a
// buffer until it is flushed, so the writer has to notice errors there too.
TEST_P(WriterFailures, FullDiskIsAFailure)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    ScannedEngine s(Obj(1, "<</Type/Catalog/Pages 2 0 R>>"));
    fixture::RunningScope running;
    EXPECT_FALSE(Write(s.engine, GetParam(), "/dev/full", s.source));
}

INSTANTIATE_TEST_SUITE_P(BothWriters, WriterFailures, ::testing::Values(Writer::Repaired, Writer::Fallback),
                         [](const auto& info) { return info.param == Writer::Repaired ? "Repaired" : "Fallback"; });

}  // namespace

namespace {

// The output is a pipe that the test drains: once part of the body has
// arrived the test clears the running flag, and the writer must end the
// body there, still write the separator and the fillers, and no trailer.
TEST(StandardWriter, StopDuringTheBodyKeepsFillersAndDropsTheTrailer)
{
    // The images hold 24 * 64 * 64 * 3 = 294912 bytes of raw samples, more than the bound on the
    // received size below. The reference to 999, which no object defines, gives the writer a
    // filler to add after the stop.
    fixture::PdfSpec spec;
    spec.pages = 2;
    spec.images.assign(24, fixture::Image(fixture::ImageKind::Rgb, 64, 64));
    spec.pageExtra = "/Note<</ExtGState<</GS0 999 0 R>>>>";
    ScannedEngine s(fixture::BuildPdf(spec).bytes);
    ASSERT_TRUE(s.scanned);
    const auto output = s.dir / "pipe";
    ASSERT_EQ(::mkfifo(output.c_str(), 0600), 0);

    ProcessRunningFlag().store(1);
    // Starts as true so that the final check proves the writer returned false. The thread sets it,
    // and it is read only after the join.
    bool written = true;
    // Opening a pipe for writing blocks until someone opens it for reading, so the writer needs a
    // thread of its own while this one reads.
    std::thread writer([&] {
        written = s.engine.WriteRepairedPdf(output, s.source);
        s.engine.m_outputFile.Close();   // what destroying the engine would do
    });
    const int fd = ::open(output.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::string received;
    char chunk[4096];
    // Reading goes on after the flag is cleared, until the writer closes its end. Stopping earlier
    // could leave the writer blocked on a full pipe, and without the Close above the read would
    // never see the end.
    for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;) {
        received.append(chunk, static_cast<size_t>(got));
        if (received.size() > 100000)
            ProcessRunningFlag().store(0);
    }
    ::close(fd);
    writer.join();

    EXPECT_FALSE(written);
    // The writer may still send what it had under way when the flag fell, so the limit leaves room
    // above 100000 instead of expecting an exact size.
    EXPECT_LT(received.size(), 200000u);
    // The body must end on a whole object, followed by the separator and the filler for 999.
    const std::string tail = "endobj\n\r\n999 0 obj \r\n << >> \r\n endobj\r\n";
    ASSERT_GE(received.size(), tail.size());
    EXPECT_EQ(received.substr(received.size() - tail.size()), tail);
    EXPECT_EQ(received.find("xref"), std::string::npos);
}

}  // namespace
