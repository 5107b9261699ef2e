// Page content that strict readers refuse and tolerant ones draw: stray
// closing brackets, strings cut by the end of the stream, hex strings
// holding other bytes, integers beyond 64 bits. It is read the tolerant way
// and written back as read; whole content and inline image data stay byte
// for byte.
#include "pdf/syntax/ContentSyntax.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/RepairChecks.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace std::string_literals;

struct ContentCase {
    const char* name;
    std::string content;
    std::optional<std::string> expected;   // nullopt: left as it stands
};

const ContentCase kContentCases[] = {
    {"whole content of every kind",
     "q 1 0 0 1 0 0 cm BT /F1 12 Tf [(a\\)b) -20 <41 42>] TJ (x(y)z) Tj ET % ) ] }\n"
     "/Span <</MCID 0 /A [1 2.5 -.5]>> BDC EMC /A#20B gs 9223372036854775807 -9223372036854775808 w Q foo",
     std::nullopt},
    // Readers take a stray bracket between operators for an operator they do
    // not know, which takes the operands before it along.
    {"stray closing parenthesis", "BT (Hello) ) Tj ET", "BT           Tj ET"},
    {"stray closing bracket", "q 1 0 0 1 5 5 cm [(a)] ]\n(b) Tj", "q 1 0 0 1 5 5 cm        \n(b) Tj"},
    {"strays one after another, each taking what stands before it", "1 2 ) 3 ]\n4 Tj", "         \n4 Tj"},
    {"stray brackets inside an array or dictionary", "[1 > 2 >> { 3 } )] TJ <</A ) 1>> BDC",
     "[1   2      3    ] TJ <</A   1>> BDC"},
    {"string cut by the end", "BT (cut (off\\", "BT (cut (off))"},
    {"array, dictionary and hex string cut by the end", "/P <</A [1 <4142", "/P <</A [1 <4142>]>>"},
    {"cut after a comment on the last line", "[1 2 % note", "[1 2 % note\n]"},
    {"dictionary whose last key lost its value", "/P <</MCID>> BDC", "/P <</MCID null>> BDC"},
    {"hex string holding other bytes", "<48zz 65\x85> Tj", "<4800 650> Tj"},
    {"integer beyond 64 bits", "346531362769151227144 0 0 -99999999999999999999 0 0 cm",
     "346531362769151227144.0 0 0 -99999999999999999999.0 0 0 cm"},
    {"stray # in a name", "/A#zz gs", "/A#23zz gs"},
    // Inline image data is never read: it may hold anything, "EI" included
    // when the image's entries tell its size.
    {"inline image data passed over", "BI /W 4 /H 2 /BPC 8 /CS /G ID )ET(EI ]}\x85>< EI )"s,
     "BI /W 4 /H 2 /BPC 8 /CS /G ID )ET(EI ]}\x85>< EI  "s},
    {"inline image running to the end closes nothing", "<</A 1>> BDC ) BI /W 1 /H 1 ID [(\x85",
     "<</A 1>> BDC   BI /W 1 /H 1 ID [(\x85"},
    {"filtered inline image ends at EI", "BI /W 4 /H 2 /F /AHx ID )(> EI ]", "BI /W 4 /H 2 /F /AHx ID )(> EI  "},
    // Readers take an image's bytes whatever they hold, so what comes back
    // reads the same again however the mending changed what follows.
    {"sized inline image cut short runs to the end", "BI /W 4 /H 4 /BPC 8 /CS /G ID ab EI ) ", std::nullopt},
    {"sized inline image with no EI after its bytes ends with them", "BI /W 6 /H 1 /BPC 8 /CS /G ID x EI 5 )",
     "BI /W 6 /H 1 /BPC 8 /CS /G ID x EI 5  "},
    // The blanked strays leave an "EI" standing alone: it ends the image.
    {"an EI the mending leaves alone ends the image", "BI /W 1 /H 1 /BPC 8 /CS /G ID x [)EI) ",
     "BI /W 1 /H 1 /BPC 8 /CS /G ID x [ EI   "},
};

}  // namespace

TEST(ContentSyntax, DamagedContentIsWrittenAsReadAndWholeContentKept)
{
    fixture::RunningScope running;
    for (const ContentCase& c : kContentCases) {
        EXPECT_EQ(pdf::ContentMended(c.content), c.expected) << c.name;
        // What the stage writes reads whole the next time.
        if (c.expected) {
            EXPECT_EQ(pdf::ContentMended(*c.expected), std::nullopt) << c.name;
        }
    }
}

// Nesting no page has is left as it stands, without exhausting the stack.
TEST(ContentSyntax, NestingBeyondAnyPageIsLeftAlone)
{
    fixture::RunningScope running;
    EXPECT_EQ(pdf::ContentMended(std::string(100000, '[') + " )"), std::nullopt);
}

// Each damage in a page's content, plain and compressed, in both modes: the
// output passes a strict check and every page draws as the source's in
// poppler and in MuPDF; a whole content stream is copied byte for byte.
TEST(ContentSyntax, DamagedContentComesBackCleanAndDrawnAlikeInBothModes)
{
    fixture::TempDir dir;
    fixture::RunningScope running;
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"stray paren in a text line", "BT /F1 24 Tf 72 600 Td (Hello) ) Tj ET\n"},
        {"stray bracket", "BT /F1 24 Tf 72 560 Td [(Wor) 20 (ld)] ] TJ ET\n"},
        {"string cut by the end", "BT /F1 24 Tf 72 520 Td (Cut) Tj ET\nBT /F1 24 Tf 72 480 Td (cut off"},
        {"bad hex string", "BT /F1 24 Tf 72 480 Td <4142zz> Tj ET\n"},
        {"21-digit integer", "BT /F1 24 Tf 72 440 Td [(A) -346531362769151227144 (B)] TJ ET\n"},
        {"inline image holding ) and ET",
         "q 40 0 0 20 300 300 cm BI /W 4 /H 2 /BPC 8 /CS /G ID \x29\x45\x54\x28\x00\x80\xff\x5d\nEI Q\n"
         "BT /F1 24 Tf 72 400 Td (Image) ) Tj ET\n"s},
        {"whole content", "BT /F1 24 Tf 72 600 Td [(Whole) -250 <414243>] TJ ET\n"},
    };
    for (const bool flate : {false, true}) {
        for (const auto& c : cases) {
            const std::string name = std::string(c.name) + (flate ? " flate" : " plain");
            fixture::PdfSpec spec;
            spec.pages = 2;
            spec.flateContent = flate;
            spec.pageContentAt[0] = c.content;
            const fixture::PdfFile file = fixture::BuildPdf(spec);
            const auto source = dir / (name + ".pdf");
            fixture::WriteFile(source, file.bytes);
            const bool whole = std::string(c.name) == "whole content";
            if (auto check = fixture::QpdfCheck(source)) {
                EXPECT_EQ(fixture::QpdfCheckClean(*check), whole) << name << " should be damaged: " << check->output;
            }
            const auto popplerSource = fixture::RenderGreyPages(source, dir / (name + "-src"), 72);
            const auto mupdfSource = fixture::RenderGreyPagesMuPdf(source, dir / (name + "-src-mu"), 72);
            for (const auto& [mode, repair] : fixture::kRepairModes) {
                SCOPED_TRACE(name + " / " + mode);
                fixture::RepairedCleanAndRendered(mode, repair, source, dir.path(), name);
                const auto output = dir / (name + "-" + mode + "-out.pdf");
                const auto poppler = fixture::RenderGreyPages(output, dir / (name + "-" + mode + "-72"), 72);
                if (whole) {
                    const size_t page = file.offsets.at(file.pages[0]);
                    const int contents = std::stoi(file.bytes.substr(file.bytes.find("/Contents ", page) + 10));
                    const auto [begin, end] = file.DataRange(contents);
                    EXPECT_NE(fixture::ReadFile(output).find(file.bytes.substr(begin, end - begin)), std::string::npos)
                        << "the whole content stream changed";
                }
                if (!popplerSource.empty()) {
                    ASSERT_EQ(poppler.size(), popplerSource.size());
                    for (size_t i = 0; i < poppler.size(); ++i)
                        EXPECT_TRUE(poppler[i] == popplerSource[i]) << "page " << i + 1 << " draws otherwise in poppler";
                }
                const auto mupdf = fixture::RenderGreyPagesMuPdf(output, dir / (name + "-" + mode + "-mu"), 72);
                ASSERT_EQ(mupdf.size(), mupdfSource.size());
                for (size_t i = 0; i < mupdf.size(); ++i)
                    EXPECT_TRUE(mupdf[i] == mupdfSource[i]) << "page " << i + 1 << " draws otherwise in MuPDF";
            }
        }
    }
}

// A page's content in two streams is one content cut anywhere, here inside a
// string: neither piece reads alone, and both are copied byte for byte.
TEST(ContentSyntax, PiecesOfOnePageContentAreKeptAsTheyStand)
{
    fixture::TempDir dir;
    fixture::RunningScope running;
    fixture::PdfSpec spec;
    spec.pageContentAt[0] = "BT /F1 24 Tf 72 600 Td [(Hel";
    spec.extraObjects = {"<< /Length 12 >>\nstream\nlo)] TJ ET\n\nendstream"};
    fixture::PdfFile file = fixture::BuildPdf(spec);
    const size_t page = file.offsets.at(file.pages[0]);
    const size_t contents = file.bytes.find("/Contents ", page) + 10;
    const size_t reference = file.bytes.find(" R", contents) + 2;
    file.bytes.replace(contents, reference - contents,
                       "[" + file.bytes.substr(contents, reference - contents) + " " +
                           std::to_string(file.extras[0]) + " 0 R]");
    const auto source = dir / "pieces.pdf";
    fixture::WriteFile(source, file.bytes);
    for (const auto& [mode, repair] : fixture::kRepairModes) {
        SCOPED_TRACE(mode);
        fixture::RepairedCleanAndRendered(mode, repair, source, dir.path(), "pieces");
        const std::string output = fixture::ReadFile(dir / (std::string("pieces-") + mode + "-out.pdf"));
        EXPECT_NE(output.find("stream\nBT /F1 36 Tf 72 700 Td (Page 1) Tj ET\nBT /F1 24 Tf 72 600 Td [(Hel\nendstream"),
                  std::string::npos);
        EXPECT_NE(output.find("stream\nlo)] TJ ET\n\nendstream"), std::string::npos);
    }
}

// A page's /Contents names an array object of its one stream, and a Type 3
// font's /CharProcs a dictionary object: the streams they list are content
// too, mended, and drawn as the source draws them.
TEST(ContentSyntax, StreamsListedByAnArrayOrDictionaryObjectAreMended)
{
    fixture::TempDir dir;
    fixture::RunningScope running;
    const auto spec = [](const fixture::PdfFile* probe) {
        fixture::PdfSpec s;
        s.pages = 2;
        s.pageExtra = "/Pad 12345";
        s.pageContentAt[0] = "BT /F1 24 Tf 72 600 Td (Hello) ) Tj ET\n";
        s.pageContentAt[1] = "BT /T3 1 Tf 300 300 Td (a) Tj ET\n";
        const auto ref = [probe](size_t i) { return std::to_string(probe ? probe->extras[i] : 0) + " 0 R"; };
        s.fontsExtra = "/T3 " + ref(0);
        s.extraObjects = {
            "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 100 100] /FontMatrix [1 0 0 1 0 0] /CharProcs " + ref(1) +
                " /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 /LastChar 97 /Widths [100]"
                " /Resources << >> >>",
            "<< /a " + ref(2) + " >>",
            "<< /Length 39 >>\nstream\n100 0 0 0 100 100 d1\n0 0 100 100 re f\n]\nendstream",
            // Page 1's own content stream follows it.
            "[" + std::to_string(probe ? probe->pages[0] + 1 : 0) + " 0 R]",
        };
        return s;
    };
    const fixture::PdfFile probe = fixture::BuildPdf(spec(nullptr));
    fixture::PdfFile file = fixture::BuildPdf(spec(&probe));
    const size_t page = file.offsets.at(file.pages[0]);
    const size_t contents = file.bytes.find("/Contents ", page) + 10;
    const size_t reference = file.bytes.find(" R", contents) + 2;
    // The pad gives up the room the longer reference takes: the table's offsets hold.
    const std::string list = std::to_string(file.extras[3]) + " 0 R";
    file.bytes.replace(contents, reference - contents, list);
    file.bytes.erase(file.bytes.find("/Pad 12345", page) + 5, list.size() - (reference - contents));
    const auto source = dir / "listed.pdf";
    fixture::WriteFile(source, file.bytes);
    if (auto check = fixture::QpdfCheck(source)) {
        EXPECT_FALSE(fixture::QpdfCheckClean(*check)) << "the source should be damaged: " << check->output;
    }
    const auto popplerSource = fixture::RenderGreyPages(source, dir / "src", 72);
    const auto mupdfSource = fixture::RenderGreyPagesMuPdf(source, dir / "src-mu", 72);
    for (const auto& [mode, repair] : fixture::kRepairModes) {
        SCOPED_TRACE(mode);
        fixture::RepairedCleanAndRendered(mode, repair, source, dir.path(), "listed");
        const auto output = dir / (std::string("listed-") + mode + "-out.pdf");
        const std::string written = fixture::ReadFile(output);
        EXPECT_NE(written.find("0 0 100 100 re f\n \nendstream"), std::string::npos) << "the glyph was not mended";
        EXPECT_NE(written.find("Td           Tj ET"), std::string::npos) << "the listed content was not mended";
        const auto poppler = fixture::RenderGreyPages(output, dir / (std::string(mode) + "-72"), 72);
        const auto mupdf = fixture::RenderGreyPagesMuPdf(output, dir / (std::string(mode) + "-mu"), 72);
        ASSERT_EQ(poppler.size(), popplerSource.size());
        ASSERT_EQ(mupdf.size(), mupdfSource.size());
        for (size_t i = 0; i < poppler.size(); ++i)
            EXPECT_TRUE(poppler[i] == popplerSource[i]) << "page " << i + 1 << " draws otherwise in poppler";
        for (size_t i = 0; i < mupdf.size(); ++i)
            EXPECT_TRUE(mupdf[i] == mupdfSource[i]) << "page " << i + 1 << " draws otherwise in MuPDF";
    }
}
