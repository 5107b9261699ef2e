// Files whose catalog, page-tree nodes and pages sit in an object stream,
// damaged in the ways the generator knows, recovered by both engines.
#include "tests/fixtures/Oracles.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/RepairModes.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct Damage {
    const char* name;
    std::function<void(fixture::PdfFile&)> apply;
    bool rendersAlike;   // CR LF conversion also changes uncompressed stream data
};

const Damage kDamages[] = {
    {"intact", [](fixture::PdfFile&) {}, true},
    {"blank-xref", [](fixture::PdfFile& f) { fixture::BlankXref(f); }, true},
    {"drop-trailer", [](fixture::PdfFile& f) { fixture::DropTrailer(f); }, true},
    {"blank-xref-and-trailer", [](fixture::PdfFile& f) { fixture::BlankXref(f); fixture::DropTrailer(f); }, true},
    {"shifted", [](fixture::PdfFile& f) { f.bytes = fixture::InsertBytes(f.bytes, 9, "%garbage line\n"); }, true},
    {"crlf", [](fixture::PdfFile& f) { f.bytes = fixture::ToCrlf(f.bytes); }, false},
};

}  // namespace

TEST(PackedRecovery, BothModesRecoverEveryPage)
{
    fixture::PdfSpec spec;
    spec.pages = 5;
    spec.nodeFanout = 2;
    spec.info = true;
    spec.objectStreams = true;
    const fixture::PdfFile original = fixture::BuildPdf(spec);
    fixture::TempDir dir;
    fixture::WriteFile(dir / "original.pdf", original.bytes);
    const auto originalPages = fixture::RenderGreyPages(dir / "original.pdf", dir / "original");

    fixture::RunningScope running;
    for (const Damage& damage : kDamages) {
        fixture::PdfFile damaged = original;
        damage.apply(damaged);
        const auto source = dir / (std::string(damage.name) + ".pdf");
        fixture::WriteFile(source, damaged.bytes);
        for (const auto& [mode, repair] : fixture::kRepairModes) {
            SCOPED_TRACE(std::string(damage.name) + " / " + mode);
            const auto output = dir / (std::string(damage.name) + "-" + mode + "-out.pdf");
            ASSERT_TRUE(repair(source, output));
            if (auto check = fixture::QpdfCheck(output)) {
                EXPECT_TRUE(fixture::QpdfCheckClean(*check)) << check->output;
                EXPECT_EQ(fixture::QpdfPageCount(output), spec.pages);
            }
            if (auto pages = fixture::MuPdfPageCount(output)) {
                EXPECT_EQ(*pages, spec.pages);
            }
            if (damage.rendersAlike && !originalPages.empty()) {
                const auto repaired = fixture::RenderGreyPages(output, dir / (std::string(damage.name) + "-" + mode));
                EXPECT_EQ(repaired, originalPages);
            }
        }
    }
}

// A CR LF file sent through a text-mode transfer: every line end, the one
// after "stream" included, is CR CR LF.
TEST(PackedRecovery, CrLfFileAfterTextTransfer)
{
    fixture::PdfSpec spec;
    spec.pages = 5;
    spec.nodeFanout = 2;
    spec.objectStreams = true;
    spec.eol = "\r\n";
    const fixture::PdfFile original = fixture::BuildPdf(spec);
    fixture::TempDir dir;
    fixture::WriteFile(dir / "source.pdf", fixture::ToCrlf(original.bytes));

    fixture::RunningScope running;
    for (const auto& [mode, repair] : fixture::kRepairModes) {
        SCOPED_TRACE(mode);
        const auto output = dir / (std::string(mode) + "-out.pdf");
        ASSERT_TRUE(repair(dir / "source.pdf", output));
        // The page content streams are copied as they stand, their CR CR LF
        // included, so a strict check still warns about those; the pages
        // themselves must all be there.
        if (auto pages = fixture::QpdfPageCount(output)) {
            EXPECT_EQ(*pages, spec.pages);
        }
        if (auto pages = fixture::MuPdfPageCount(output)) {
            EXPECT_EQ(*pages, spec.pages);
        }
    }
}
