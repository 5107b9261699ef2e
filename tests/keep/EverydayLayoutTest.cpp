// Intact files laid out as everyday writers lay them out (aligned entries,
// tokens on lines of their own, whole objects on one line, text strings
// holding NUL bytes, content that shows type names): every page comes back
// and renders as before, in both modes.
#include "tests/fixtures/Oracles.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/RepairChecks.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace std::string_literals;

// The name also becomes the source's file name and the name of its render directory, so it has to
// be unique in the table and valid in a path.
struct Layout {
    const char* name;
    std::function<void(fixture::PdfSpec&)> apply;
};

// The last row needs the s suffix: its text holds NUL bytes, and a plain literal turned into a
// string would end at the first one. There \0002 is a NUL followed by the digit 2, because an
// octal escape takes up to three digits.
const Layout kLayouts[] = {
    {"type-aligned", [](fixture::PdfSpec& s) { s.typeGap = "      "; }},
    {"type-aligned-crlf",
     [](fixture::PdfSpec& s) {
         s.typeGap = "   ";
         s.eol = "\r\n";
     }},
    {"type-on-next-line", [](fixture::PdfSpec& s) { s.typeGap = "\n"; }},
    {"type-after-comment", [](fixture::PdfSpec& s) { s.typeGap = " % kind\n"; }},
    {"header-tokens-on-lines",
     [](fixture::PdfSpec& s) {
         s.headerGap = "\n";
         s.typeGap = "\n";
     }},
    {"header-tokens-on-lines-crlf",
     [](fixture::PdfSpec& s) {
         s.headerGap = "\r\n";
         s.eol = "\r\n";
     }},
    {"one-line-objects", [](fixture::PdfSpec& s) { s.oneLineObjects = true; }},
    {"content-shows-type-names",
     [](fixture::PdfSpec& s) { s.pageContent = "BT /F1 14 Tf 72 600 Td (a /Catalog of /Pages) Tj ET\n"; }},
    {"nul-in-text-string-before-type",
     [](fixture::PdfSpec& s) { s.pageLeadingEntries = "/LastModified (\xFE\xFF\0D\0:\0002\0\\)) "s; }},
};

}  // namespace

TEST(EverydayLayout, EveryPageRendersAsBeforeInBothModes)
{
    fixture::TempDir dir;
    fixture::RunningScope running;
    for (const Layout& layout : kLayouts) {
        fixture::PdfSpec spec;
        spec.pages = 3;
        spec.nodeFanout = 2;
        spec.pageContentAt[1] = "0 0 300 300 re f\n";
        // Applied last, so that a layout can override the common settings above.
        layout.apply(spec);
        const auto source = dir / (std::string(layout.name) + ".pdf");
        fixture::WriteFile(source, fixture::BuildPdf(spec).bytes);
        const auto expected = fixture::RenderGreyPages(source, dir / layout.name);
        for (const auto& [mode, repair] : fixture::kRepairModes) {
            SCOPED_TRACE(std::string(layout.name) + " / " + mode);
            // Runs before the test for a renderer, so the repair takes place even where nothing
            // can be compared.
            const auto pages = fixture::RepairedCleanAndRendered(mode, repair, source, dir.path(), layout.name);
            if (expected.empty())
                continue;   // no renderer installed
            // Stops on a different page count, since the loop below indexes both lists by the same
            // i. The pages are compared inside EXPECT_TRUE to keep a failure from printing their
            // whole contents.
            ASSERT_EQ(pages.size(), expected.size());
            for (size_t i = 0; i < pages.size(); ++i)
                EXPECT_TRUE(pages[i] == expected[i]) << "page " << i + 1 << " renders otherwise";
        }
    }
}
