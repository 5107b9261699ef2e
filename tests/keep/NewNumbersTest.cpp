// New objects (catalog, nodes) never take a number that a kept object still
// names, even when the object of that number was lost.
#include "pdf/syntax/References.h"
#include "tests/fixtures/Oracles.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/RepairModes.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>

TEST(NewNumbers, HighestReferencedNumber)
{
    fixture::RunningScope running;
    struct Case {
        std::string text;
        int32_t highest;
    };
    const Case cases[] = {
        {"4 0 obj\n<< /Type /Page /Parent 2 0 R /Contents 9 0 R >>\nendobj", 9},
        {"<</Kids[12 0 R 30 0 R]/Count 2>>", 30},
        {"[1 0 R\r\n7\t0\nR]", 7},
        {"<< /Length 5 0 R >>\nstream\n99 0 R\nendstream", 5},   // stream data is not syntax
        {"<< /Rect [0 0 612 792] /Rotate 90 >>", 0},
        {"<< /A 12.5 0 R /B x3 0 R /C 4 0 Rx >>", 0},
        {"<< /A 0 0 R /B 8388607 0 R /C 2147483648 0 R >>", 0},   // outside the range, or no room above
        {"<< /A 8388597 0 R >>", 8388597},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pdf::HighestReferencedNumber(c.text), c.highest) << c.text;
}

TEST(NewNumbers, LostObjectStillNamedKeepsItsNumberInBothModes)
{
    struct Damage {
        const char* name;
        std::function<void(fixture::PdfFile&)> apply;
    };
    fixture::PdfSpec spec;
    spec.pages = 4;
    spec.nodeFanout = 2;
    const fixture::PdfFile original = fixture::BuildPdf(spec);
    // The last page's content stream holds the highest number of the file.
    const int lost = original.highestNumber;
    const Damage damages[] = {
        {"lost", [lost](fixture::PdfFile& f) { fixture::BlankObject(f, lost); }},
        {"lost-no-xref", [lost](fixture::PdfFile& f) { fixture::BlankObject(f, lost); fixture::BlankXref(f); }},
        // No catalog left: both engines make a new one.
        {"lost-with-catalog", [lost](fixture::PdfFile& f) {
             fixture::BlankObject(f, lost);
             fixture::BlankObject(f, f.catalog);
             fixture::DropTrailer(f);
         }},
        // The pages' parents lost: the nodes rebuilt for them need a new top node.
        {"lost-with-nodes", [lost](fixture::PdfFile& f) {
             fixture::BlankObject(f, lost);
             fixture::BlankObject(f, f.nodes[1]);
             fixture::BlankObject(f, f.nodes[2]);
         }},
    };
    // A free placeholder may stand at the lost number; a new catalog or node may not.
    const std::regex definesLost("(^|[\\r\\n])" + std::to_string(lost) + " 0 obj\\s*<<[^>]*/(Catalog|Pages)");

    fixture::TempDir dir;
    fixture::RunningScope running;
    for (const Damage& damage : damages) {
        fixture::PdfFile damaged = original;
        damage.apply(damaged);
        const auto source = dir / (std::string(damage.name) + ".pdf");
        fixture::WriteFile(source, damaged.bytes);
        for (const auto& [mode, repair] : fixture::kRepairModes) {
            SCOPED_TRACE(std::string(damage.name) + " / " + mode);
            const auto output = dir / (std::string(damage.name) + "-" + mode + ".pdf");
            ASSERT_TRUE(repair(source, output));
            EXPECT_FALSE(std::regex_search(fixture::ReadFile(output), definesLost));
            if (auto check = fixture::QpdfCheck(output)) {
                EXPECT_TRUE(fixture::QpdfCheckClean(*check)) << check->output;
            }
            if (auto pages = fixture::MuPdfPageCount(output)) {
                EXPECT_EQ(*pages, spec.pages);
            }
        }
    }
}
