// The bottom-up page-tree rebuild, seen through the exact node texts written.
#include "tests/engine_advanced/AdvancedTestSupport.h"

#include "tests/fixtures/Oracles.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

using advanced_test::PageObject;
using advanced_test::PlainObject;
using advanced_test::RebuildBytes;

namespace {

// `kids` must end in a blank, as in "3 0 R ", because each reference is written with one and
// another stands before the bracket. A parent of 0 stands for the top node, which is written with
// "/Parent 0 0 R".
std::string Node(int number, const std::string& kids, int count, int parent)
{
    return std::to_string(number) + " 0 obj\r<< \r/Type /Pages \r/Kids [ " + kids + " ] \r/Count " +
           std::to_string(count) + " \r/Parent " + std::to_string(parent) + " 0 R \r>> \rendobj\r";
}

// The mixture of one LF and several CRs is part of the expected text and must not be evened out.
std::string Catalog(int number, int pages)
{
    return std::to_string(number) + " 0 obj\n<</Type/Catalog/Pages " + std::to_string(pages) + " 0 R\r>> \rendobj\r";
}

// A page-tree node of the source file, with or without a /Parent.
std::string SourceNode(int number, const std::string& kids, int parent = 0)
{
    // Source nodes use LF and no blanks after "<<", so WrittenNodes cannot take one that was
    // copied through for a rebuilt node.
    std::string text = std::to_string(number) + " 0 obj\n<</Type/Pages/Kids[" + kids + "]";
    if (parent != 0)
        text += "/Parent " + std::to_string(parent) + " 0 R";
    return text + ">>\nendobj\n";
}

// The rebuilt nodes, in the order written: the only texts in this shape.
std::vector<std::string> WrittenNodes(const std::string& output)
{
    const std::string mark = " 0 obj\r<< \r/Type /Pages \r";
    std::vector<std::string> nodes;
    for (size_t at = output.find(mark); at != std::string::npos; at = output.find(mark, at + 1)) {
        // The mark starts after the object number, so the search goes back to the LF that precedes
        // the object and begins one byte later. The 7 added below is the length of "endobj\r".
        const size_t begin = output.rfind('\n', at) + 1;
        const size_t end = output.find("endobj\r", at) + 7;
        nodes.push_back(output.substr(begin, end - begin));
    }
    return nodes;
}

}  // namespace

TEST(AdvancedPageTree, RebuildsNodesLevelByLevel)
{
    struct Case {
        const char* name;
        std::string source;
        std::vector<std::string> nodes;   // in build order, after the root fix-up
        std::string catalog;
    };
    // With H as the highest number, a new top node gets H + 1 and the catalog H + 10: two trees
    // with numbers up to 5 meet under 6, with catalog 15. A lost parent counts too. In the case
    // with parent 7 and highest object 6, H is 7 and the top node 8; counting from 6 would have
    // given both nodes the number 7. The copy of a kid listed twice is 15, right after catalog 14.
    const Case cases[] = {
        {"one page under a lost node", PageObject(3, 2), {Node(2, "3 0 R ", 1, 0)}, Catalog(13, 2)},
        {"two levels under a parentless node",
         PageObject(3, 5) + PageObject(4, 5) + PageObject(6, 8) + PageObject(7, 8) + SourceNode(5, "3 0 R 4 0 R", 9) +
             SourceNode(8, "6 0 R 7 0 R", 9) + SourceNode(9, "5 0 R 8 0 R"),
         {Node(5, "3 0 R 4 0 R ", 2, 9), Node(8, "6 0 R 7 0 R ", 2, 9), Node(9, "5 0 R 8 0 R ", 4, 0)},
         Catalog(19, 9)},
        {"two separate trees meet under H + 1",
         PageObject(3, 2) + SourceNode(2, "3 0 R") + PageObject(5, 4) + SourceNode(4, "5 0 R"),
         {Node(2, "3 0 R ", 1, 6), Node(4, "5 0 R ", 1, 6), Node(6, "2 0 R 4 0 R ", 2, 0)},
         Catalog(15, 6)},
        {"lost nodes leave an unreachable branch",
         PageObject(3, 2) + PageObject(4, 2) + PageObject(6, 5) + SourceNode(5, "6 0 R", 8) + PlainObject(9),
         {Node(2, "3 0 R 4 0 R ", 2, 10), Node(5, "6 0 R ", 1, 8), Node(10, "2 0 R ", 2, 0), Node(8, "5 0 R ", 1, 0)},
         Catalog(19, 8)},
        {"a page listed twice is one kid",
         PageObject(3, 2) + PageObject(3, 2) + PageObject(4, 2),
         {Node(2, "3 0 R 4 0 R ", 2, 0)},
         Catalog(14, 2)},
        {"a kid its node lists twice is listed twice, the second time as a copy",
         PageObject(3, 2) + PageObject(4, 2) + SourceNode(2, "3 0 R 3 0 R 4 0 R"),
         {Node(2, "3 0 R 15 0 R 4 0 R ", 3, 0)},
         Catalog(14, 2)},
        {"an object that only mentions /Page stays out of the tree",
         PageObject(3, 2) + "4 0 obj\n<</Type/OCG/Usage<</PageElement<</Subtype/HF>>>>>>\nendobj\n",
         {Node(2, "3 0 R ", 1, 0)},
         Catalog(14, 2)},
        {"a page whose parent is no node hangs under the new root",
         PlainObject(4) + PageObject(3, 4) + "5 0 obj\n<</Type/Page/MediaBox [0 0 9 9]>>\nendobj\n" + PageObject(6, 0),
         {Node(7, "3 0 R 5 0 R 6 0 R ", 3, 0)},
         Catalog(16, 7)},
        {"a lost parent just above every object found stays apart from the new top node",
         PageObject(3, 2) + SourceNode(2, "3 0 R") + PageObject(4, 7) + PlainObject(6),
         {Node(2, "3 0 R ", 1, 8), Node(7, "4 0 R ", 1, 8), Node(8, "2 0 R 7 0 R ", 2, 0)},
         Catalog(17, 8)},
        {"a node naming itself", PageObject(3, 5) + SourceNode(5, "3 0 R", 5), {Node(5, "3 0 R ", 1, 0)}, Catalog(15, 5)},
        {"pages and a node under one node, listed as the source lists them",
         PageObject(7, 2) + PageObject(5, 4) + PageObject(3, 2) + PageObject(6, 4) + SourceNode(4, "5 0 R 6 0 R", 2) +
             SourceNode(2, "3 0 R 4 0 R 7 0 R"),
         {Node(2, "3 0 R 4 0 R 7 0 R ", 4, 8), Node(4, "5 0 R 6 0 R ", 2, 2), Node(8, "2 0 R ", 4, 0)},
         Catalog(17, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rebuilt = RebuildBytes(c.source);
        ASSERT_EQ(rebuilt.result, 1);
        // Counts are of pages, not kids: in the last case node 2 has three kids but a count of 4,
        // made of pages 3 and 7 and the two under node 4. The order of the nodes is compared as
        // well.
        EXPECT_EQ(WrittenNodes(*rebuilt.output), c.nodes);
        // The LF in front keeps the number from matching the tail of a longer one.
        EXPECT_NE(rebuilt.output->find("\n" + c.catalog + "\n"), std::string::npos);
    }
}

TEST(AdvancedPageTree, ParentCyclesEnd)
{
    struct Case {
        const char* name;
        std::string source;
        size_t nodeCount;
        std::string top;
    };
    // Cycles of 2, 3, 5 and 7 nodes, one page each: the ordered levels repeat
    // only after 210 steps, so the level bound ends this one.
    std::string rings;
    // The rings take nodes 10 to 11, 12 to 14, 15 to 19 and 20 to 26, which makes the 17 expected.
    // Their pages are 110, 112, 115 and 120, clear of the node numbers.
    int next = 10;
    for (int length : {2, 3, 5, 7}) {
        const int first = next;
        rings += PageObject(next + 100, first);
        // Each node names the next one as its parent and the last names the first, which closes
        // the ring. The kids are left empty, so the links can be learned only from /Parent.
        for (int i = 0; i < length; ++i, ++next)
            rings += SourceNode(next, "", i + 1 < length ? next + 1 : first);
    }
    // The expected top nodes have parent 0, so the ring is open there. In the first case node 8
    // lists page 6 but not node 5, although node 5 names it as parent.
    const Case cases[] = {
        {"two nodes naming each other", PageObject(3, 5) + PageObject(6, 8) + SourceNode(5, "3 0 R", 8) + SourceNode(8, "6 0 R", 5),
         2, Node(8, "6 0 R ", 1, 0)},
        {"rings of coprime lengths", rings, 17, Node(26, "25 0 R ", 1, 0)},
    };
    fixture::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rebuilt = RebuildBytes(c.source);
        ASSERT_EQ(rebuilt.result, 1);
        const std::vector<std::string> nodes = WrittenNodes(*rebuilt.output);
        // Stops before back() is called on an empty list.
        ASSERT_FALSE(nodes.empty());
        EXPECT_EQ(nodes.size(), c.nodeCount);
        EXPECT_EQ(nodes.back(), c.top);
        fixture::WriteFile(dir / "cycle.pdf", *rebuilt.output);
        if (auto check = fixture::QpdfCheck(dir / "cycle.pdf")) {
            EXPECT_TRUE(fixture::QpdfCheckClean(*check)) << check->output;
        }
    }
}

// Two pages whose branches meet three levels up: the rebuild must go on for
// more levels than there are pages.
TEST(AdvancedPageTree, DeepBranchesMeetAtTheirRoot)
{
    // Page 10 climbs through nodes 2 and 3, page 11 through 4 and 5, and both reach node 6. The
    // levels are {2, 4}, {3, 5} and {6}: three of them for two pages.
    const std::string source = PageObject(10, 2) + PageObject(11, 4) + SourceNode(2, "10 0 R", 3) +
                               SourceNode(3, "2 0 R", 6) + SourceNode(4, "11 0 R", 5) + SourceNode(5, "4 0 R", 6) +
                               SourceNode(6, "3 0 R 5 0 R");
    const auto rebuilt = RebuildBytes(source);
    ASSERT_EQ(rebuilt.result, 1);
    const std::vector<std::string> nodes = WrittenNodes(*rebuilt.output);
    ASSERT_EQ(nodes.size(), 5u);
    // A rebuild that stopped after two levels would not have joined the branches, and node 6 would
    // not be the last one written with a count of 2.
    EXPECT_EQ(nodes.back(), Node(6, "3 0 R 5 0 R ", 2, 0));
    fixture::TempDir dir;
    fixture::WriteFile(dir / "deep.pdf", *rebuilt.output);
    if (auto pages = fixture::QpdfPageCount(dir / "deep.pdf")) {
        EXPECT_EQ(*pages, 2);
    }
}
