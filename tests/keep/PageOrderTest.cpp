// Pages come out in the order the source's page tree gives, however the file
// stores the page objects.
#include "engine_standard/PageTreeWalk.h"
#include "pdf/syntax/References.h"
#include "runstate/RecoveryJob.h"
#include "tests/fixtures/Oracles.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/RepairChecks.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

namespace {

// Splits one walk's result in two: entries with a nonzero `lostUnder` are the kids reported lost,
// the others are pages given. Walk order and repeats are kept, so comparing the lists checks both
// the order and how often a number comes.
std::vector<int32_t> Numbers(const std::vector<standard::ReachedKid>& reached, bool lost)
{
    std::vector<int32_t> numbers;
    for (const standard::ReachedKid& kid : reached)
        if ((kid.lostUnder != 0) == lost)
            numbers.push_back(kid.number);
    return numbers;
}

// Page count is fixed here, so a file with pages out of order and its in-order counterpart can be
// compared page by page. A fanout of 0 is what the flat shapes use.
fixture::PdfSpec SevenPages(int fanout, fixture::PageStorage storage)
{
    fixture::PdfSpec spec;
    spec.pages = 7;
    spec.nodeFanout = fanout;
    spec.pageStorage = storage;
    return spec;
}

// Pages are 100 and up, in file order by number; nodes are below 100.
std::optional<size_t> PlaceOfPage(int32_t number)
{
    // No place means that the number is no page: a listed 101 is a page, while a listed 50 that is
    // not among the nodes either counts as lost.
    return number >= 100 ? std::optional<size_t>(number) : std::nullopt;
}

}  // namespace

TEST(PageOrder, ReferencedNumbersInOrder)
{
    fixture::RunningScope running;
    struct Case {
        std::string value;
        std::vector<int32_t> numbers;
    };
    // Repeats are kept, any white space may part the tokens, and a value may be one bare
    // reference. The third case keeps only 4 and 7: object numbers 0 and 8388608 are refused, "5 x
    // R" has no generation number, and "6 0 Rx" does not end in a lone R.
    const Case cases[] = {
        {"[9 0 R 3 0 R 9 0 R]", {9, 3, 9}},
        {"[ 12\r\n0\tR 4 0 R ]", {12, 4}},
        {"[4 0 R 0 0 R 8388608 0 R 5 x R 6 0 Rx 7 0 R]", {4, 7}},
        {"3 0 R", {3}},
        {"[]", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pdf::ReferencedNumbers(c.value), c.numbers) << c.value;
}

TEST(PageOrder, TreeWalk)
{
    fixture::RunningScope running;
    struct Case {
        const char* name;
        // The catalog's node; 0 when none is known.
        int32_t root;
        // Each node is its number, then its kids in listed order and the parent it names; parent 0
        // makes it a top.
        std::vector<std::pair<int32_t, standard::WalkedNode>> nodesInFileOrder;
        std::vector<int32_t> pages;
        std::vector<int32_t> lost;
        // Pages by the parent number they name themselves, whether or not a node lists them.
        std::unordered_map<int32_t, std::vector<int32_t>> pagesByParent;
    };
    // In the loop case node 1 gives 101, then node 2 gives 102 and 101 while its references to 1
    // and 2 are passed over, then node 1 gives its last 101. In the case of nodes standing in,
    // root 9 is lost, so nodes 2 and 3, which name it, are walked by first page, 101 before 104,
    // and lost kid 8 of node 2 is replaced by node 4, which names it. In the last case pages 103
    // and 102 name lost node 9 and come sorted by place; nothing names 8, so it is lost; 105 names
    // node 1, which survives without listing it, and is not given.
    const Case cases[] = {
        {"kids in listed order, depth first", 1,
         {{3, {{103, 104}, 1}}, {1, {{2, 105, 3}, 0}}, {2, {{102, 101}, 1}}},
         {102, 101, 105, 103, 104}, {}, {}},
        {"catalog's node before other tops", 5,
         {{1, {{101}, 0}}, {5, {{102}, 0}}},
         {102, 101}, {}, {}},
        {"tops of lost parents by their first page", 0,
         {{3, {{103}, 2}}, {4, {{104}, 9}}, {2, {{102, 3}, 9}}},
         {102, 103, 104}, {}, {}},
        {"lost nodes stood in for by the nodes under them", 9,
         {{3, {{104, 105}, 9}}, {2, {{101, 8, 103}, 9}}, {4, {{102}, 8}}},
         {101, 102, 103, 104, 105}, {}, {}},
        {"repeated kid and loop: a page for each listing, a node once", 1,
         {{1, {{101, 2, 101}, 0}}, {2, {{1, 102, 2, 101}, 1}}},
         {101, 102, 101, 101}, {}, {}},
        {"a node walked apart gives no page again", 1,
         {{1, {{101, 102}, 0}}, {7, {{102, 103}, 0}}},
         {101, 102, 103}, {}, {}},
        {"loop without a top", 0,
         {{1, {{2, 101}, 2}}, {2, {{1, 102}, 1}}},
         {102, 101}, {}, {}},
        {"lost kids reported in place, once", 1,
         {{1, {{101, 50, 102, 50}, 0}}},
         {101, 102}, {50}, {}},
        {"pages naming a lost node stand in for it, by file order", 1,
         {{1, {{101, 9, 104, 8}, 0}}},
         {101, 102, 103, 104}, {8}, {{9, {103, 102}}, {1, {105}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standard::PageTreeSource tree;
        tree.root = c.root;
        for (const auto& [number, node] : c.nodesInFileOrder) {
            // The order is kept apart from the lookup by number, because walks without a usable
            // root depend on it.
            tree.nodesInFileOrder.push_back(number);
            tree.nodes[number] = node;
        }
        tree.pagePlace = PlaceOfPage;
        tree.pagesByParent = c.pagesByParent;
        const auto reached = standard::WalkPageTree(tree, ProcessRunningFlag());
        EXPECT_EQ(Numbers(reached, false), c.pages);
        EXPECT_EQ(Numbers(reached, true), c.lost);
    }
}

TEST(PageOrder, DeepChainIsBounded)
{
    fixture::RunningScope running;
    standard::PageTreeSource tree;
    tree.root = 1;
    constexpr int32_t kDepth = 100000;
    for (int32_t n = 1; n <= kDepth; ++n) {
        // Node n lists node n + 1 first and page 200000 + n second, so the whole chain lies below
        // the first kid. The last node, 100000, lists page 100001 in place of a further node.
        tree.nodes[n] = {{n == kDepth ? 100001 : n + 1, 200000 + n}, n - 1};
        tree.nodesInFileOrder.push_back(n);
    }
    // Nodes take 1 to 100000 here, so the bound of 100 in `PlaceOfPage` would take most of them
    // for pages.
    tree.pagePlace = [](int32_t number) -> std::optional<size_t> {
        return number > kDepth ? std::optional<size_t>(number) : std::nullopt;
    };
    const auto reached = standard::WalkPageTree(tree, ProcessRunningFlag());
    // The stack stays bounded, and the nodes below the bound are walked from
    // themselves: every page is given, once.
    std::set<int32_t> pages;
    for (const standard::ReachedKid& kid : reached)
        EXPECT_TRUE(pages.insert(kid.number).second) << kid.number;
    // 100000 pages beside the nodes and page 100001 at the bottom.
    EXPECT_EQ(pages.size(), static_cast<size_t>(kDepth) + 1);
}

TEST(PageOrder, PagesStoredOutOfOrderComeOutInTreeOrderInBothModes)
{
    struct Shape {
        const char* name;
        int fanout;
        fixture::PageStorage storage;
    };
    const Shape shapes[] = {
        {"flat-reversed", 0, fixture::PageStorage::Reversed},
        {"flat-shuffled", 0, fixture::PageStorage::Shuffled},
        {"nested-reversed", 3, fixture::PageStorage::Reversed},
        {"nested-shuffled", 3, fixture::PageStorage::Shuffled},
    };
    struct Damage {
        const char* name;
        std::function<void(fixture::PdfFile&)> apply;
    };
    // The intact entry shows that storage order alone, with nothing to repair, does not change the
    // page order.
    const Damage damages[] = {
        {"intact", [](fixture::PdfFile&) {}},
        {"blank-xref", fixture::BlankXref},
        {"drop-trailer", fixture::DropTrailer},
    };

    fixture::TempDir dir;
    fixture::RunningScope running;
    for (const Shape& shape : shapes) {
        const auto inOrder = dir / (std::string(shape.name) + "-in-order.pdf");
        // The reference has the same fanout and differs only in how its pages are stored, so any
        // difference in the drawn pages comes from order or repair.
        fixture::WriteFile(inOrder, fixture::BuildPdf(SevenPages(shape.fanout, fixture::PageStorage::InOrder)).bytes);
        const auto expected = fixture::RenderGreyPages(inOrder, dir / (std::string(shape.name) + "-expected"));
        for (const Damage& damage : damages) {
            // Built anew for each damage, since `apply` changes the bytes in place.
            fixture::PdfFile file = fixture::BuildPdf(SevenPages(shape.fanout, shape.storage));
            damage.apply(file);
            const std::string name = std::string(shape.name) + "-" + damage.name;
            const auto source = dir / (name + ".pdf");
            fixture::WriteFile(source, file.bytes);
            for (const auto& [mode, repair] : fixture::kRepairModes) {
                SCOPED_TRACE(name + " / " + mode);
                const auto pages = fixture::RepairedCleanAndRendered(mode, repair, source, dir.path(), name);
                // Skipped only after the repair, so that its own checks run without a renderer
                // too.
                if (expected.empty())
                    continue;   // no renderer
                // Must stop the test on a mismatch: the loop below indexes `expected` by the
                // output's pages.
                ASSERT_EQ(pages.size(), expected.size());
                for (size_t i = 0; i < pages.size(); ++i)
                    EXPECT_TRUE(pages[i] == expected[i]) << "page " << i + 1 << " is not the source's";
            }
        }
    }
}

namespace {

// A grey PGM with nothing drawn: every sample past the header is white.
bool AllWhite(const std::string& pgm)
{
    // Steps over the four header fields (magic, width, height, greatest value) and stops at the
    // white space after the last. For "P5\n2 1\n255\n" it goes to 2, 4, 6 and 10, so the samples
    // start at 11. A header cut short gives npos, which is not white.
    size_t at = 0;
    for (int field = 0; field < 4 && at != std::string::npos; ++field)
        at = pgm.find_first_of(" \n", pgm.find_first_not_of(" \n", at));
    if (at == std::string::npos)
        return false;
    return pgm.find_first_not_of('\xff', at + 1) == std::string::npos;
}

}  // namespace

// A page or a node lost from the middle of the document: the pages after it
// keep their numbers, a lost page whose content survives coming back in its
// place with that content.
TEST(PageOrder, LostKidsKeepTheirPlaceInBothModes)
{
    struct Case {
        const char* name;
        int fanout;
        fixture::PageStorage storage;
        std::function<void(fixture::PdfFile&)> damage;
        size_t pages;                // that come back
        std::vector<size_t> blank;   // pages (from 0) that come back blank
    };
    // Only the page object goes; its content stream is an object of its own and survives.
    const auto losePage = [](fixture::PdfFile& f) { fixture::BlankObject(f, f.pages[2]); };
    // Blank pages after the last page that came back would keep no number.
    // Each page's content stream follows it.
    const auto cutAfterPage = [](fixture::PdfFile& f) {
        // Object `pages[3] + 1` is the fourth page's content, so the cut leaves four whole pages
        // and their content.
        f.bytes = fixture::Truncate(f.bytes, f.ObjectRange(f.pages[3] + 1).second + 1);
    };
    // Shuffled storage keeps a lost kid's place from being read off the file order. The cut case
    // is stored in order, so that what is left is exactly pages 1 to 4.
    const Case cases[] = {
        {"flat-page", 0, fixture::PageStorage::Shuffled, losePage, 7, {}},
        {"nested-page", 3, fixture::PageStorage::Shuffled, losePage, 7, {}},
        {"nested-node", 3, fixture::PageStorage::Shuffled, [](fixture::PdfFile& f) { fixture::BlankObject(f, f.nodes[2]); },
         7, {}},
        {"nested-cut", 3, fixture::PageStorage::InOrder, cutAfterPage, 4, {}},
    };

    fixture::TempDir dir;
    fixture::RunningScope running;
    for (const Case& c : cases) {
        fixture::PdfFile file = fixture::BuildPdf(SevenPages(c.fanout, c.storage));
        const auto intact = dir / (std::string(c.name) + "-intact.pdf");
        fixture::WriteFile(intact, file.bytes);
        // Drawn before the damage is done, from the very file that is then damaged.
        auto expected = fixture::RenderGreyPages(intact, dir / (std::string(c.name) + "-expected"));
        // The cut case compares only the first 4 of 7 pages. The minimum keeps an empty list
        // empty; growing it would hide from the check below that there is no renderer.
        expected.resize(std::min(expected.size(), c.pages));
        c.damage(file);
        const auto source = dir / (std::string(c.name) + ".pdf");
        fixture::WriteFile(source, file.bytes);
        for (const auto& [mode, repair] : fixture::kRepairModes) {
            SCOPED_TRACE(std::string(c.name) + " / " + mode);
            const auto pages = fixture::RepairedCleanAndRendered(mode, repair, source, dir.path(), c.name);
            if (expected.empty())
                continue;   // no renderer
            ASSERT_EQ(pages.size(), expected.size());
            for (size_t i = 0; i < pages.size(); ++i) {
                if (std::find(c.blank.begin(), c.blank.end(), i) != c.blank.end())
                    EXPECT_TRUE(AllWhite(pages[i])) << "page " << i + 1 << " is not blank";
                else
                    EXPECT_TRUE(pages[i] == expected[i]) << "page " << i + 1 << " is not the source's";
            }
        }
    }
}
