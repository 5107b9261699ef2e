// What the rebuilds keep of the source: attributes that pages inherit from
// the page-tree nodes left out or rebuilt, and the catalog's other entries
// (bookmarks, forms). Each fixture has its cross-reference table blanked.
#include "tests/fixtures/Oracles.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/RepairModes.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using fixture::RepairAdvanced;
using fixture::RepairStandard;

// A reference to the shared table, not a copy. The mode names become part of the output file
// names, and the last test opens advanced.pdf by such a name.
constexpr auto& kModes = fixture::kRepairModes;

// Writes the original and its damaged copy; returns the damaged path.
std::filesystem::path WriteSources(const fixture::PdfFile& original, const fixture::TempDir& dir,
                                   const std::string& name)
{
    // The intact copy stays beside the damaged one under its own name, because the tests render it
    // as their reference.
    fixture::WriteFile(dir / (name + "-original.pdf"), original.bytes);
    fixture::PdfFile damaged = original;
    fixture::BlankXref(damaged);
    const auto source = dir / (name + ".pdf");
    fixture::WriteFile(source, damaged.bytes);
    return source;
}

// The Standard output's new node: the text of its second object.
std::string StandardNodeText(const std::string& output)
{
    // The slice starts at the first object's endobj and ends before the second one's, so it holds
    // the whole second object. It depends on endobj being followed by CR LF; with no such marker
    // substr throws.
    const size_t first = output.find("endobj\r\n");
    const size_t second = output.find("endobj\r\n", first + 1);
    return output.substr(first, second - first);
}

// A fanout of 0 is used for the flat page tree, a positive one for a tree with nodes below the
// root.
fixture::PdfSpec InheritingSpec(int pages, int fanout)
{
    fixture::PdfSpec spec;
    spec.pages = pages;
    spec.nodeFanout = fanout;
    spec.inheritFromNode = true;
    spec.mediaBox = "[0 0 400 300]";   // not the default size, so a loss shows
    spec.images = {fixture::Image(fixture::ImageKind::Rgb, 16, 16), fixture::Image(fixture::ImageKind::Gray, 8, 8, true)};
    return spec;
}

}  // namespace

TEST(KeptAttributes, PagesKeepSizeRotationFontsAndImagesInBothModes)
{
    struct Case {
        const char* name;
        fixture::PdfSpec spec;
    };
    fixture::PdfSpec flat = InheritingSpec(3, 0);
    flat.nodeExtras = {"/Rotate 90"};
    fixture::PdfSpec nested = InheritingSpec(7, 3);   // root, then three nodes of pages
    const std::string crop = "/CropBox [10 10 390 290]";
    // One text for each node, the root's first. With 7 pages in groups of 3 there are three nodes
    // below the root (3, 3 and 1 pages), hence three crop boxes. The pages thus inherit their
    // rotation from two levels up and their crop box from one.
    nested.nodeExtras = {"/Rotate 180", crop, crop, crop};
    const Case cases[] = {{"flat", flat}, {"nested", nested}};

    fixture::TempDir dir;
    fixture::RunningScope running;
    for (const Case& c : cases) {
        const fixture::PdfFile original = fixture::BuildPdf(c.spec);
        const auto source = WriteSources(original, dir, c.name);
        const auto originalPages = fixture::RenderGreyPages(dir / (std::string(c.name) + "-original.pdf"),
                                                           dir / (std::string(c.name) + "-original"));
        for (const auto& [mode, repair] : kModes) {
            SCOPED_TRACE(std::string(c.name) + " / " + mode);
            const auto output = dir / (std::string(c.name) + "-" + mode + ".pdf");
            ASSERT_TRUE(repair(source, output));
            const std::string bytes = fixture::ReadFile(output);
            // A check on the bytes alone, so a lost page size is noticed even where no outside
            // tool is installed.
            EXPECT_NE(bytes.find("/MediaBox [0 0 400 300]"), std::string::npos);
            if (auto check = fixture::QpdfCheck(output)) {
                EXPECT_TRUE(fixture::QpdfCheckClean(*check)) << check->output;
            }
            // Comparing the lists as a whole covers the number and order of the pages as well as
            // their look.
            if (!originalPages.empty()) {
                EXPECT_EQ(fixture::RenderGreyPages(output, dir / (std::string(c.name) + "-" + mode)), originalPages);
            }
        }
    }
}

// A single node can carry only what holds for each page below it. The rotation and the fonts are
// common to the five pages and must stay on it. The page size is not: with two sizes in the
// source, either one on the node would be wrong for some of the pages, so no /MediaBox may appear
// there.
TEST(KeptAttributes, StandardNodeLeavesOutWhatPagesInheritDifferently)
{
    // Pages 1-3 inherit the root's 400 x 300, pages 4-5 their own node's 200 x 200.
    fixture::PdfSpec spec = InheritingSpec(5, 3);
    spec.nodeExtras = {"/Rotate 90", "/MediaBox [0 0 200 200]"};
    const fixture::PdfFile original = fixture::BuildPdf(spec);
    fixture::TempDir dir;
    fixture::RunningScope running;
    const auto source = WriteSources(original, dir, "split");
    const auto originalPages = fixture::RenderGreyPages(dir / "split-original.pdf", dir / "split-original");

    // Has to succeed before the next line reads the output, so a failure ends the test.
    ASSERT_TRUE(RepairStandard(source, dir / "standard.pdf"));
    const std::string node = StandardNodeText(fixture::ReadFile(dir / "standard.pdf"));
    EXPECT_EQ(node.find("/MediaBox"), std::string::npos) << node;
    EXPECT_NE(node.find("/Rotate 90"), std::string::npos) << node;
    EXPECT_NE(node.find("/Resources << /Font"), std::string::npos) << node;

    // The Advanced rebuild keeps each node, so every page keeps its own size.
    ASSERT_TRUE(RepairAdvanced(source, dir / "advanced.pdf"));
    if (!originalPages.empty()) {
        EXPECT_EQ(fixture::RenderGreyPages(dir / "advanced.pdf", dir / "advanced"), originalPages);
    }
}

// The bookmark list, its item and the form field name each other and the pages by number, so the
// numbers must be known before the texts can be written. A first build with three placeholders
// yields them, and a second build uses the real texts. This works as long as the numbering does
// not depend on what the extra objects contain.
TEST(KeptAttributes, BookmarksAndFormSurviveBothModes)
{
    fixture::PdfSpec spec;
    spec.pages = 2;
    spec.extraObjects.assign(3, "null");   // numbered first, filled in below
    const fixture::PdfFile numbered = fixture::BuildPdf(spec);
    const std::string outlines = std::to_string(numbered.extras[0]);
    const std::string item = std::to_string(numbered.extras[1]);
    const std::string field = std::to_string(numbered.extras[2]);
    // The order must be that of the numbers taken above: list, item, field. Swapping two texts
    // would make the references point at the wrong objects.
    spec.extraObjects = {
        "<< /Type /Outlines /First " + item + " 0 R /Last " + item + " 0 R /Count 1 >>",
        "<< /Title (Second \\(page\\)) /Parent " + outlines + " 0 R /Dest [" + std::to_string(numbered.pages[1]) +
            " 0 R /Fit] >>",
        "<< /FT /Tx /T (name) /V (kept) /Type /Annot /Subtype /Widget /Rect [72 600 300 640] /P " +
            std::to_string(numbered.pages[0]) + " 0 R >>"};
    spec.catalogExtra = "/Outlines " + outlines + " 0 R /AcroForm << /Fields [" + field +
                        " 0 R] /DA (/Helv 0 Tf 0 g) >> /PageMode /UseOutlines ";
    const fixture::PdfFile original = fixture::BuildPdf(spec);
    fixture::TempDir dir;
    fixture::RunningScope running;
    const auto source = WriteSources(original, dir, "forms");

    for (const auto& [mode, repair] : kModes) {
        SCOPED_TRACE(mode);
        const auto output = dir / (std::string(mode) + ".pdf");
        ASSERT_TRUE(repair(source, output));
        if (auto check = fixture::QpdfCheck(output)) {
            EXPECT_TRUE(fixture::QpdfCheckClean(*check)) << check->output;
        }
        if (fixture::ToolInstalled("mutool")) {
            const auto root = fixture::RunTool({"mutool", "show", output.string(), "trailer/Root"});
            // The number is the one from the source, so this also checks that the catalog still
            // names the bookmark list by its old number.
            EXPECT_NE(root.output.find("/Outlines " + outlines + " 0 R"), std::string::npos) << root.output;
            EXPECT_NE(root.output.find("/AcroForm"), std::string::npos) << root.output;
            EXPECT_NE(root.output.find("/PageMode /UseOutlines"), std::string::npos) << root.output;
            const auto bookmarks = fixture::RunTool({"mutool", "show", output.string(), "outline"});
            // The title is stored as Second \(page\), and the tool prints it decoded, hence no
            // backslashes here.
            EXPECT_NE(bookmarks.output.find("Second (page)"), std::string::npos) << bookmarks.output;
        }
    }
    // The new Advanced catalog holds the entries as the source wrote them.
    const std::string advanced = fixture::ReadFile(dir / "advanced.pdf");
    // Matches exact bytes, so a change in spacing, entry order, line ends or the number of the
    // page-tree root fails here. The form dictionary has to come through with its inner spacing
    // untouched.
    EXPECT_NE(advanced.find("/Pages 2 0 R\r/Outlines " + outlines + " 0 R\r/AcroForm << /Fields [" + field +
                            " 0 R] /DA (/Helv 0 Tf 0 g) >>\r/PageMode /UseOutlines\r>> \rendobj\r"),
              std::string::npos);
}
