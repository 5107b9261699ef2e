// Page trees as files in the wild write them, each as readers take it: a
// page whose /Type is wrong or missing, a page listed twice, a doubled
// dictionary opener, a page whose /Parent names no node. Both modes give
// back the pages a reader draws from the source, in its order, and a file
// a strict reader accepts.
#include "tests/fixtures/Oracles.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/RepairChecks.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// `from` replaced by `to` inside object `number` (its first occurrence).
void Replace(fixture::PdfFile& file, int number, const std::string& from, const std::string& to)
{
    const auto [begin, end] = file.ObjectRange(number);
    const size_t at = file.bytes.find(from, begin);
    ASSERT_TRUE(at != std::string::npos && at + from.size() <= end) << from << " is not in object " << number;
    file.bytes.replace(at, from.size(), to);
}

// The node whose /Kids begins with page `page` (from 0).
int NodeOf(const fixture::PdfFile& file, size_t page)
{
    const std::string first = "[" + std::to_string(file.pages[page]) + " 0 R";
    for (const int node : file.nodes) {
        const auto [begin, end] = file.ObjectRange(node);
        if (file.bytes.substr(begin, end - begin).find(first) != std::string::npos)
            return node;
    }
    return 0;
}

// The number of the one font the generator writes.
int FontNumber(const fixture::PdfFile& file)
{
    const size_t at = file.bytes.find("/Type /Font");
    int number = 0;
    size_t nearest = 0;
    for (const auto& [n, offset] : file.offsets)
        if (offset < at && offset >= nearest) {
            number = n;   // the object that begins nearest before it
            nearest = offset;
        }
    return number;
}

struct FormCase {
    const char* name;
    int pages;
    int fanout;
    std::function<void(fixture::PdfFile&)> damage;
    // Where readers cannot draw the source (its tree lost): the intact
    // document's pages, those at these places (from 0) coming back blank.
    std::optional<std::vector<size_t>> blanks = std::nullopt;
    // Objects added to the document, made from a first build's numbers.
    std::function<void(fixture::PdfSpec&, const fixture::PdfFile&)> extras = nullptr;
};

// An outline whose items name the pages in document order, each through
// `destination` (the page's place from 0, its number).
void AddOutline(fixture::PdfSpec& spec, const fixture::PdfFile& first,
                const std::function<std::string(size_t, int)>& destination)
{
    const int root = first.highestNumber + 1;
    const int count = static_cast<int>(first.pages.size());
    const auto ref = [](int n) { return std::to_string(n) + " 0 R"; };
    spec.catalogExtra += " /Outlines " + ref(root);
    spec.extraObjects.push_back("<< /Type /Outlines /First " + ref(root + 1) + " /Last " + ref(root + count) +
                                " /Count " + std::to_string(count) + " >>");
    for (int k = 0; k < count; ++k) {
        std::string item = "<< /Title (Part " + std::to_string(k + 1) + ") /Parent " + ref(root) + " /Dest " +
                           destination(static_cast<size_t>(k), first.pages[static_cast<size_t>(k)]);
        if (k > 0)
            item += " /Prev " + ref(root + k);
        if (k + 1 < count)
            item += " /Next " + ref(root + k + 2);
        spec.extraObjects.push_back(item + " >>");
    }
}

// Every node lost: the pages only the rest of the document still orders.
void LoseEveryNode(fixture::PdfFile& file)
{
    for (const int node : file.nodes)
        fixture::BlankObject(file, node);
}

// A nested node lost with its pages (page N's content follows it).
void LoseNodeWithPages(fixture::PdfFile& file, int node, const std::vector<size_t>& pages)
{
    fixture::BlankObject(file, node);
    for (const size_t page : pages) {
        fixture::BlankObject(file, file.pages[page]);
        fixture::BlankObject(file, file.pages[page] + 1);
    }
}

const FormCase kForms[] = {
    {"wrong-type", 3, 0, [](fixture::PdfFile& f) { Replace(f, f.pages[1], "/Type /Page ", "/Type /Pgae "); }},
    {"no-type", 3, 2, [](fixture::PdfFile& f) { Replace(f, f.pages[1], "/Type /Page ", "           "); }},
    {"type-template", 3, 0, [](fixture::PdfFile& f) { Replace(f, f.pages[2], "/Type /Page ", "/Type /Template "); }},
    {"kid-listed-twice", 3, 0,
     [](fixture::PdfFile& f) {
         const std::string second = std::to_string(f.pages[1]) + " 0 R";
         Replace(f, f.rootNode, second, second + " " + second);
         Replace(f, f.rootNode, "/Count 3", "/Count 4");
     }},
    {"kid-listed-twice-nested", 4, 2,
     [](fixture::PdfFile& f) {
         const std::string first = std::to_string(f.pages[0]) + " 0 R";
         Replace(f, NodeOf(f, 0), first, first + " " + first);
         Replace(f, NodeOf(f, 0), "/Count 2", "/Count 3");
         Replace(f, f.rootNode, "/Count 4", "/Count 5");
     }},
    {"doubled-opener", 3, 0, [](fixture::PdfFile& f) { Replace(f, f.pages[1], "<< /Type /Page", "<< << /Type /Page"); }},
    {"no-parent", 3, 2,
     [](fixture::PdfFile& f) { Replace(f, f.pages[1], "/Parent", "/Parenz"); }},
    {"parent-is-font", 3, 0,
     [](fixture::PdfFile& f) {
         for (const int page : f.pages)
             Replace(f, page, "/Parent " + std::to_string(f.rootNode) + " 0 R", "/Parent " + std::to_string(FontNumber(f)) + " 0 R");
     }},
    {"parent-zero", 3, 0,
     [](fixture::PdfFile& f) { Replace(f, f.pages[0], "/Parent " + std::to_string(f.rootNode) + " 0 R", "/Parent 0 0 R"); }},
    // The root's /Count less its other kids' tells how many pages went.
    {"lost-node-counted", 7, 3, [](fixture::PdfFile& f) { LoseNodeWithPages(f, NodeOf(f, 3), {3, 4, 5}); },
     std::vector<size_t>{3, 4, 5}},
    // Stored in reverse: file order alone would turn the document around.
    {"every-node-lost-outline", 5, 0, LoseEveryNode, std::vector<size_t>{},
     [](fixture::PdfSpec& spec, const fixture::PdfFile& first) {
         spec.pageStorage = fixture::PageStorage::Reversed;
         AddOutline(spec, first, [](size_t, int page) { return "[" + std::to_string(page) + " 0 R /XYZ 0 792 0]"; });
     }},
    // Named destinations, their tree in an order of its own (by name).
    {"every-node-lost-named", 4, 2, LoseEveryNode, std::vector<size_t>{},
     [](fixture::PdfSpec& spec, const fixture::PdfFile& first) {
         spec.pageStorage = fixture::PageStorage::Reversed;
         const char* names[] = {"(d)", "(b)", "(c)", "(a)"};
         AddOutline(spec, first, [&names](size_t place, int) { return std::string(names[place]); });
         std::string tree = " /Names << /Dests << /Names [";
         for (const size_t place : {3, 1, 2, 0})
             tree += std::string(names[place]) + " [" + std::to_string(first.pages[place]) + " 0 R /Fit] ";
         spec.catalogExtra += tree + "] >> >>";
     }},
    // A page whose size was its lost node's takes the size the others have.
    {"size-only-in-lost-node", 3, 0,
     [](fixture::PdfFile& f) {
         Replace(f, f.pages[1], "/MediaBox [0 0 300 400]", "                       ");
         LoseEveryNode(f);
     },
     std::vector<size_t>{},
     [](fixture::PdfSpec& spec, const fixture::PdfFile&) {
         spec.mediaBox = "[0 0 300 400]";
         spec.nodeExtras = {"/MediaBox [0 0 300 400]"};
     }},
};

// A grey PGM with nothing drawn: every sample past the header is white.
bool AllWhite(const std::string& pgm)
{
    size_t at = 0;
    for (int field = 0; field < 4 && at != std::string::npos; ++field)
        at = pgm.find_first_of(" \n", pgm.find_first_not_of(" \n", at));
    return at != std::string::npos && pgm.find_first_not_of('\xff', at + 1) == std::string::npos;
}

// The pages of the output, drawn, against those expected.
void ExpectPagesAlike(const std::vector<std::string>& pages, const std::vector<std::string>& expected,
                      const std::vector<size_t>& blanks)
{
    ASSERT_EQ(pages.size(), expected.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        if (std::find(blanks.begin(), blanks.end(), i) != blanks.end())
            EXPECT_TRUE(AllWhite(pages[i])) << "page " << i + 1 << " is not blank";
        else
            EXPECT_TRUE(pages[i] == expected[i]) << "page " << i + 1 << " is not the source's";
    }
}

}  // namespace

TEST(WildPageTreeForms, EachModeGivesThePagesReadersDrawInTheirOrder)
{
    fixture::TempDir dir;
    fixture::RunningScope running;
    for (const FormCase& c : kForms) {
        fixture::PdfSpec spec;
        spec.pages = c.pages;
        spec.nodeFanout = c.fanout;
        if (c.extras)
            c.extras(spec, fixture::BuildPdf(spec));
        fixture::PdfFile file = fixture::BuildPdf(spec);
        const auto intact = dir / (std::string(c.name) + "-intact.pdf");
        fixture::WriteFile(intact, file.bytes);
        c.damage(file);
        const auto source = dir / (std::string(c.name) + ".pdf");
        fixture::WriteFile(source, file.bytes);
        const auto expected = fixture::RenderGreyPages(c.blanks ? intact : source, dir / (std::string(c.name) + "-source"));
        for (const auto& [mode, repair] : fixture::kRepairModes) {
            SCOPED_TRACE(std::string(c.name) + " / " + mode);
            const auto pages = fixture::RepairedCleanAndRendered(mode, repair, source, dir.path(), c.name);
            if (!expected.empty())   // else no renderer
                ExpectPagesAlike(pages, expected, c.blanks.value_or(std::vector<size_t>{}));
        }
    }
}
