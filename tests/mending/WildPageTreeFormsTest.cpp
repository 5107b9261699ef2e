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

#include <functional>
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
};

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
         const std::string first = "[" + std::to_string(f.pages[0]) + " 0 R";
         for (const int node : f.nodes) {
             const auto [begin, end] = f.ObjectRange(node);
             if (f.bytes.substr(begin, end - begin).find(first) != std::string::npos) {
                 Replace(f, node, first, first + " " + first.substr(1));
                 Replace(f, node, "/Count 2", "/Count 3");
             }
         }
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
};

// The pages of `output`, drawn, against those of the source.
void ExpectPagesAlike(const std::vector<std::string>& pages, const std::vector<std::string>& expected)
{
    ASSERT_EQ(pages.size(), expected.size());
    for (size_t i = 0; i < pages.size(); ++i)
        EXPECT_TRUE(pages[i] == expected[i]) << "page " << i + 1 << " is not the source's";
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
        fixture::PdfFile file = fixture::BuildPdf(spec);
        c.damage(file);
        const auto source = dir / (std::string(c.name) + ".pdf");
        fixture::WriteFile(source, file.bytes);
        const auto expected = fixture::RenderGreyPages(source, dir / (std::string(c.name) + "-source"));
        for (const auto& [mode, repair] : fixture::kRepairModes) {
            SCOPED_TRACE(std::string(c.name) + " / " + mode);
            const auto pages = fixture::RepairedCleanAndRendered(mode, repair, source, dir.path(), c.name);
            if (!expected.empty())   // else no renderer
                ExpectPagesAlike(pages, expected);
        }
    }
}
