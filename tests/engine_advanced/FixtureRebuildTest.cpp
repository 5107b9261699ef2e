// Generated PDF files, whole and damaged, rebuilt and handed to the checkers.
#include "tests/engine_advanced/AdvancedTestSupport.h"

#include "tests/fixtures/Oracles.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using fixture::PdfFile;
using fixture::PdfSpec;

namespace {

// A fanout of 0 gives the flat tree, with no limit on the pages under one node.
PdfSpec Pages(int count, int fanout = 0)
{
    PdfSpec spec;
    spec.pages = count;
    spec.nodeFanout = fanout;
    return spec;
}

struct Case {
    const char* name;
    PdfSpec spec;
    // Takes the built file by reference because the damage may be done in place, and returns the
    // bytes that the engine is to read. These need not be the file's own: the truncating and CR LF
    // cases return a changed copy.
    std::function<std::string(PdfFile&)> damage;
    int expectedPages;
};

std::string Whole(PdfFile& file)
{
    return file.bytes;
}

}  // namespace

TEST(AdvancedFixtures, RebuiltFilesPassTheCheckers)
{
    PdfSpec images = Pages(3);
    images.images = {fixture::ImageSpec{fixture::ImageKind::Rgb, 16, 8, true, "", ""},
                     fixture::ImageSpec{fixture::ImageKind::Gray, 8, 8, false, "", ""}};
    PdfSpec inherit = Pages(2);
    inherit.inheritFromNode = true;
    PdfSpec compact = Pages(2);
    compact.compactTypes = true;
    compact.info = true;
    // The line ends are chosen before the file is built here, while the ToCrlf cases below convert
    // a finished file.
    compact.eol = "\r\n";

    // The last number is the page count expected after the damage, so blanking a node or the table
    // must not cost a page. Only the cut case expects fewer: pages[2] is the third page, and the
    // bytes end one past its object, which leaves 3 of the 6.
    const Case cases[] = {
        {"one page", Pages(1), Whole, 1},
        {"flat tree", Pages(5), Whole, 5},
        {"nested tree", Pages(20, 3), Whole, 20},
        {"deep nested tree", Pages(9, 2), Whole, 9},
        {"images", images, Whole, 3},
        {"CR LF compact names", compact, Whole, 2},
        {"blank xref", Pages(4), [](PdfFile& f) { fixture::BlankXref(f); return f.bytes; }, 4},
        {"drop trailer", Pages(4), [](PdfFile& f) { fixture::DropTrailer(f); return f.bytes; }, 4},
        {"blank catalog", Pages(4), [](PdfFile& f) { fixture::BlankObject(f, f.catalog); return f.bytes; }, 4},
        {"blank root node", Pages(4), [](PdfFile& f) { fixture::BlankObject(f, f.rootNode); return f.bytes; }, 4},
        {"nested, blank root node", Pages(12, 3),
         [](PdfFile& f) { fixture::BlankObject(f, f.rootNode); return f.bytes; }, 12},
        // Pages under a lost inner node come back under the node that lists
        // it. Nodes are numbered root first, then upper levels: the leaves of
        // 12 pages by 3 are the last four.
        {"nested, blank the first leaf node", Pages(12, 3),
         [](PdfFile& f) { fixture::BlankObject(f, f.nodes.back()); return f.bytes; }, 12},
        {"nested, blank the last leaf node", Pages(12, 3),
         [](PdfFile& f) { fixture::BlankObject(f, f.nodes[f.nodes.size() - 4]); return f.bytes; }, 12},
        {"inherited attributes", inherit, Whole, 2},
        {"CR LF after the fact", Pages(3), [](PdfFile& f) { return fixture::ToCrlf(f.bytes); }, 3},
        {"nested CR LF, no xref", Pages(10, 4),
         [](PdfFile& f) { fixture::BlankXref(f); return fixture::ToCrlf(f.bytes); }, 10},
        {"cut after the third page", Pages(6),
         [](PdfFile& f) { return fixture::Truncate(f.bytes, f.ObjectRange(f.pages[2]).second + 1); }, 3},
    };

    fixture::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, since the damage changes the file it is given.
        PdfFile file = fixture::BuildPdf(c.spec);
        const auto rebuilt = advanced_test::RebuildBytes(c.damage(file));
        // The assertion has to come before the output is dereferenced, as that is empty when no
        // destination was created.
        ASSERT_EQ(rebuilt.result, 1);
        const auto path = dir / "rebuilt.pdf";
        fixture::WriteFile(path, *rebuilt.output);
        // Each checker returns an optional. An empty one skips its own check without failing the
        // case, so a pass may rest on fewer than three checks.
        if (auto check = fixture::QpdfCheck(path)) {
            EXPECT_TRUE(fixture::QpdfCheckClean(*check)) << check->output;
        }
        if (auto pages = fixture::QpdfPageCount(path)) {
            EXPECT_EQ(*pages, c.expectedPages);
        }
        // A second reader has to arrive at the same count, so the tree does not merely suit one
        // program's way of reading it.
        if (auto pages = fixture::MuPdfPageCount(path)) {
            EXPECT_EQ(*pages, c.expectedPages);
        }
    }
}
