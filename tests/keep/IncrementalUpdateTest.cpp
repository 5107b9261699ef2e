// A file with an appended update that defines an object again: the repaired
// file shows the updated object, in both modes.
#include "tests/fixtures/Oracles.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/RepairModes.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

constexpr const char* kSquare = "0 0 300 300 re f\n";

// The two variants differ in the content of one page only. AppendUpdate relies on that: it takes
// an object number found in one build and uses it in the other.
fixture::PdfSpec ThreePages(bool square)
{
    fixture::PdfSpec spec;
    spec.pages = 3;
    if (square)
        spec.pageContentAt[2] = kSquare;
    return spec;
}

// Reads the number of the content stream out of the page's own text. The 10 skips "/Contents "
// with its space, and stoi stops at the first character that is no digit, so "/Contents 9 0 R"
// gives 9.
int ContentsOf(const fixture::PdfFile& file, int page)
{
    const auto [begin, end] = file.ObjectRange(page);
    const size_t at = file.bytes.find("/Contents ", begin);
    // The search runs on to the end of the file, so a hit beyond the page's range belongs to a
    // later object and must not count.
    if (at == std::string::npos || at > end)
        throw std::runtime_error("test: page without contents");
    return std::stoi(file.bytes.substr(at + 10));
}

// Pads to the ten digits that a cross-reference entry needs: 1234 becomes 0000001234. The offset
// must have no more than ten digits, or the subtraction wraps around.
std::string Offset(size_t offset)
{
    std::string text = std::to_string(offset);
    return std::string(10 - text.size(), '0') + text;
}

// updateXref is where the new "xref" keyword starts and updateXrefEnd where "trailer" starts, so
// blanking between them leaves the new trailer in place.
struct Updated {
    std::string bytes;
    size_t updateXref = 0;
    size_t updateXrefEnd = 0;
};

// `original` with an update appended that defines page 3's content stream
// again, as `updated` has it: a new cross-reference section naming the old
// one with /Prev, and a new trailer.
Updated AppendUpdate(const fixture::PdfFile& original, const fixture::PdfFile& updated)
{
    const int contents = ContentsOf(original, original.pages[2]);
    const auto [begin, end] = updated.ObjectRange(contents);
    Updated out;
    out.bytes = original.bytes;
    // Taken before the object is appended, so it is the offset of the object's first byte. The
    // section's offset is taken the same way below.
    const size_t objectAt = out.bytes.size();
    out.bytes += updated.bytes.substr(begin, end - begin) + "\n";
    out.updateXref = out.bytes.size();
    // One subsection with a single entry. The entry is 20 bytes long, as the format demands: ten
    // digits of offset and ten characters for the rest, line end included.
    out.bytes += "xref\n" + std::to_string(contents) + " 1\n" + Offset(objectAt) + " 00000 n \n";
    out.updateXrefEnd = out.bytes.size();
    out.bytes += "trailer\n<< /Size " + std::to_string(original.highestNumber + 1) + " /Root " +
                 std::to_string(original.catalog) + " 0 R /Prev " + std::to_string(original.xrefOffset) +
                 " >>\nstartxref\n" + std::to_string(out.updateXref) + "\n%%EOF\n";
    return out;
}

}  // namespace

TEST(IncrementalUpdate, UpdatedContentWinsInBothModes)
{
    const fixture::PdfFile original = fixture::BuildPdf(ThreePages(false));
    const fixture::PdfFile expected = fixture::BuildPdf(ThreePages(true));
    struct Damage {
        const char* name;
        std::function<void(fixture::PdfFile&, Updated&)> apply;
    };
    const Damage damages[] = {
        {"intact", [](fixture::PdfFile&, Updated&) {}},
        {"both-xrefs-blanked",
         [](fixture::PdfFile& f, Updated& u) {
             // The offsets of the original file also hold here, because the updated bytes begin
             // with an unchanged copy of it.
             fixture::BlankRange(u.bytes, f.xrefOffset, f.trailerOffset);
             fixture::BlankRange(u.bytes, u.updateXref, u.updateXrefEnd);
         }},
    };

    fixture::TempDir dir;
    fixture::WriteFile(dir / "expected.pdf", expected.bytes);
    const auto expectedPages = fixture::RenderGreyPages(dir / "expected.pdf", dir / "expected");
    fixture::RunningScope running;
    for (const Damage& damage : damages) {
        fixture::PdfFile base = original;
        Updated source = AppendUpdate(original, expected);
        damage.apply(base, source);
        const auto path = dir / (std::string(damage.name) + ".pdf");
        fixture::WriteFile(path, source.bytes);
        for (const auto& [mode, repair] : fixture::kRepairModes) {
            SCOPED_TRACE(std::string(damage.name) + " / " + mode);
            const auto output = dir / (std::string(damage.name) + "-" + mode + "-out.pdf");
            ASSERT_TRUE(repair(path, output));
            if (auto check = fixture::QpdfCheck(output)) {
                EXPECT_TRUE(fixture::QpdfCheckClean(*check)) << check->output;
            }
            // Without a renderer the reference list is empty, and only the comparison of pages is
            // left out.
            if (!expectedPages.empty()) {
                const auto pages = fixture::RenderGreyPages(output, dir / (std::string(damage.name) + "-" + mode));
                ASSERT_EQ(pages.size(), expectedPages.size());
                for (size_t i = 0; i < pages.size(); ++i)
                    EXPECT_TRUE(pages[i] == expectedPages[i]) << "page " << i + 1 << " renders otherwise";
            }
        }
    }
}
