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
    bool rendersAlike;       // CR LF conversion also changes uncompressed stream data
    bool keepsStreamData;    // false: the object stream's own bytes change as well
};

const Damage kDamages[] = {
    {"intact", [](fixture::PdfFile&) {}, true, true},
    {"blank-xref", [](fixture::PdfFile& f) { fixture::BlankXref(f); }, true, true},
    {"drop-trailer", [](fixture::PdfFile& f) { fixture::DropTrailer(f); }, true, true},
    {"blank-xref-and-trailer", [](fixture::PdfFile& f) { fixture::BlankXref(f); fixture::DropTrailer(f); }, true,
     true},
    {"shifted", [](fixture::PdfFile& f) { f.bytes = fixture::InsertBytes(f.bytes, 9, "%garbage line\n"); }, true,
     true},
    {"crlf", [](fixture::PdfFile& f) { f.bytes = fixture::ToCrlf(f.bytes); }, false, false},
};

// No rebuilt node or placeholder may take the number 0.
bool HasObjectZero(const std::string& bytes)
{
    for (const std::string_view start : {"\n0 0 obj", "\r0 0 obj"})
        if (bytes.find(start) != std::string::npos)
            return true;
    return bytes.starts_with("0 0 obj");
}

}  // namespace

// The object stream compressed, and stored without /Filter: its text then
// holds "/Type /Page" for every page, which no engine may take for a page.
TEST(PackedRecovery, BothModesRecoverEveryPage)
{
    for (const bool plain : {false, true}) {
        fixture::PdfSpec spec;
        spec.pages = 5;
        spec.nodeFanout = 2;
        spec.info = true;
        spec.objectStreams = true;
        spec.plainObjectStream = plain;
        const fixture::PdfFile original = fixture::BuildPdf(spec);
        fixture::TempDir dir;
        fixture::WriteFile(dir / "original.pdf", original.bytes);
        const auto originalPages = fixture::RenderGreyPages(dir / "original.pdf", dir / "original");

        fixture::RunningScope running;
        for (const Damage& damage : kDamages) {
            if (plain && !damage.keepsStreamData)
                continue;
            fixture::PdfFile damaged = original;
            damage.apply(damaged);
            const auto source = dir / (std::string(damage.name) + ".pdf");
            fixture::WriteFile(source, damaged.bytes);
            for (const auto& [mode, repair] : fixture::kRepairModes) {
                SCOPED_TRACE(std::string(plain ? "plain " : "flate ") + damage.name + " / " + mode);
                const auto output = dir / (std::string(damage.name) + "-" + mode + "-out.pdf");
                ASSERT_TRUE(repair(source, output));
                EXPECT_FALSE(HasObjectZero(fixture::ReadFile(output)));
                if (auto check = fixture::QpdfCheck(output)) {
                    EXPECT_TRUE(fixture::QpdfCheckClean(*check)) << check->output;
                    EXPECT_EQ(fixture::QpdfPageCount(output), spec.pages);
                }
                if (auto pages = fixture::MuPdfPageCount(output)) {
                    EXPECT_EQ(*pages, spec.pages);
                }
                if (damage.rendersAlike && !originalPages.empty()) {
                    const auto repaired =
                        fixture::RenderGreyPages(output, dir / (std::string(damage.name) + "-" + mode));
                    EXPECT_TRUE(repaired == originalPages) << "the pages render differently";
                }
            }
        }
    }
}

// An object stream that cannot be expanded (it gives no object count) stays
// in the file as it is; the page text it holds is no page and no node.
TEST(PackedRecovery, StreamThatStaysPackedIsNeverAPage)
{
    const std::string packed = "4 0 << /Type /Page /Parent 2 0 R /MediaBox [0 0 50 50] >>";
    fixture::PdfSpec spec;
    spec.pages = 3;
    for (const std::string type : {"/ObjStm /First 4", "/XRef /Size 3 /W [1 2 1]"})
        spec.extraObjects.push_back("<< /Type " + type + " /Length " + std::to_string(packed.size()) + " >>stream\n" +
                                    packed + "\nendstream");
    const fixture::PdfFile original = fixture::BuildPdf(spec);
    fixture::TempDir dir;
    fixture::WriteFile(dir / "source.pdf", original.bytes);
    const auto originalPages = fixture::RenderGreyPages(dir / "source.pdf", dir / "original");

    fixture::RunningScope running;
    for (const auto& [mode, repair] : fixture::kRepairModes) {
        SCOPED_TRACE(mode);
        const auto output = dir / (std::string(mode) + "-out.pdf");
        ASSERT_TRUE(repair(dir / "source.pdf", output));
        EXPECT_FALSE(HasObjectZero(fixture::ReadFile(output)));
        if (auto check = fixture::QpdfCheck(output)) {
            EXPECT_TRUE(fixture::QpdfCheckClean(*check)) << check->output;
            EXPECT_EQ(fixture::QpdfPageCount(output), spec.pages);
        }
        if (!originalPages.empty()) {
            EXPECT_TRUE(fixture::RenderGreyPages(output, dir / mode) == originalPages) << "the pages render differently";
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
