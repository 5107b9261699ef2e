// Repaired files of the generator's fixtures, damaged or not, checked by
// outside readers: qpdf must find nothing to warn about, and qpdf and MuPDF
// must count the pages of the original.
#include "runstate/RecoveryJob.h"
#include "tests/engine_standard/EngineTestSupport.h"
#include "tests/fixtures/Oracles.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using fixture::PdfFile;
using fixture::PdfSpec;

struct Shape {
    const char* name;
    // Called once per damage, so that no round sees a spec another one used.
    std::function<PdfSpec()> spec;
};

struct Damage {
    const char* name;
    std::function<void(PdfFile&)> apply;
};

std::vector<Shape> Shapes()
{
    return {
        {"ThreePagesTwoImagesInfo", [] {
             PdfSpec s;
             s.pages = 3;
             s.images = {fixture::Image(fixture::ImageKind::Rgb, 16, 12, true), fixture::Image(fixture::ImageKind::Gray, 8, 8)};
             s.info = true;
             return s;
         }},
        {"SevenPagesNestedCompact", [] {
             PdfSpec s;
             s.pages = 7;
             s.nodeFanout = 3;
             s.compactTypes = true;
             return s;
         }},
        {"FivePagesNestedCrLf", [] {
             PdfSpec s;
             s.pages = 5;
             s.nodeFanout = 2;
             s.eol = "\r\n";
             return s;
         }},
        {"OnePage", [] { return PdfSpec{}; }},
    };
}

// TruncatedBeforeXref cuts at the start of the table, so table and trailer both go. GarbageInXref
// covers just the bytes from the table up to the trailer, which leaves the trailer itself in place
// for the scan.
std::vector<Damage> Damages()
{
    return {
        {"Intact", [](PdfFile&) {}},
        {"BlankXref", [](PdfFile& f) { fixture::BlankXref(f); }},
        {"DropTrailer", [](PdfFile& f) { fixture::DropTrailer(f); }},
        {"BlankRootNode", [](PdfFile& f) { fixture::BlankObject(f, f.rootNode); }},
        {"BlankCatalog", [](PdfFile& f) { fixture::BlankObject(f, f.catalog); }},
        {"BlankXrefAndCatalog", [](PdfFile& f) {
             fixture::BlankXref(f);
             fixture::BlankObject(f, f.catalog);
         }},
        {"TruncatedBeforeXref", [](PdfFile& f) { f.bytes = fixture::Truncate(f.bytes, f.xrefOffset); }},
        {"GarbageInXref", [](PdfFile& f) {
             f.bytes = fixture::Garbage(f.bytes, f.xrefOffset, f.trailerOffset - f.xrefOffset, 7);
         }},
    };
}

// Carries no state of its own: the shape is the parameter, and the damages are looped over inside
// the test.
class RepairedFixtures : public ::testing::TestWithParam<Shape> {};

TEST_P(RepairedFixtures, PassQpdfAndKeepTheirPages)
{
    if (!fixture::ToolInstalled("qpdf"))
        GTEST_SKIP() << "qpdf is not installed";
    // MuPDF is a second opinion on the page count. Without mutool its check is left out and the
    // rest still runs, whereas a missing qpdf skips the whole test.
    const bool mupdf = fixture::ToolInstalled("mutool");
    const Shape& shape = GetParam();
    for (const Damage& damage : Damages()) {
        SCOPED_TRACE(std::string(shape.name) + " / " + damage.name);
        const PdfSpec spec = shape.spec();
        // The damage edits the file in place, so each round builds its own from the spec.
        PdfFile file = fixture::BuildPdf(spec);
        damage.apply(file);
        enginetest::ScannedEngine s(file.bytes);
        ASSERT_TRUE(s.scanned);
        // The preview writes twice on one engine; the second write starts
        // from what the first left.
        for (const char* name : {"first.pdf", "second.pdf"}) {
            SCOPED_TRACE(name);
            const auto output = s.dir / name;
            // The ScannedEngine constructor holds a running scope just for its scan; a direct call
            // to the writer needs one of its own.
            fixture::RunningScope running;
            ASSERT_TRUE(s.engine.WriteRepairedPdf(output, s.source));
            const auto check = fixture::QpdfCheck(output);
            ASSERT_TRUE(check);
            EXPECT_TRUE(fixture::QpdfCheckClean(*check)) << check->output;
            // The expected count comes from the spec, not from reading the damaged file, so a page
            // lost at any step shows.
            EXPECT_EQ(fixture::QpdfPageCount(output), spec.pages);
            if (mupdf) {
                EXPECT_EQ(fixture::MuPdfPageCount(output), spec.pages);
            }
        }
    }
}

// The shape's name becomes the last part of the test's name; GoogleTest wants these unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(StandardOracles, RepairedFixtures, ::testing::ValuesIn(Shapes()),
                         [](const auto& info) { return std::string(info.param.name); });

// A page count can be right while page contents are lost, so this test compares the rendered pages
// themselves.
TEST(StandardOracles, BlankedXrefRendersLikeTheOriginal)
{
    if (!fixture::ToolInstalled("pdftoppm"))
        GTEST_SKIP() << "pdftoppm is not installed";
    PdfSpec spec;
    spec.pages = 3;
    spec.images = {fixture::Image(fixture::ImageKind::Rgb, 32, 24, true), fixture::Image(fixture::ImageKind::Cmyk, 16, 16)};
    PdfFile file = fixture::BuildPdf(spec);
    fixture::TempDir dir;
    // Has to be written before BlankXref changes the same bytes.
    fixture::WriteFile(dir / "original.pdf", file.bytes);
    fixture::BlankXref(file);
    enginetest::ScannedEngine s(file.bytes);
    fixture::RunningScope running;
    ASSERT_TRUE(s.engine.WriteRepairedPdf(dir / "repaired.pdf", s.source));

    const auto original = fixture::RenderGreyPages(dir / "original.pdf", dir / "original");
    const auto repaired = fixture::RenderGreyPages(dir / "repaired.pdf", dir / "repaired");
    // Both counts are asserted so that the loop below cannot read past the end of either list.
    ASSERT_EQ(original.size(), 3u);
    ASSERT_EQ(repaired.size(), 3u);
    for (size_t page = 0; page < 3; ++page)
        EXPECT_EQ(repaired[page], original[page]) << "page " << page + 1;
}

}  // namespace
