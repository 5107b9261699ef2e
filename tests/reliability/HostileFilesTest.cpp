// Crafted files that cost gigabytes when taken at their word: object numbers
// that would wrap the numbers of the new objects, one large number that
// would make the rebuilt table millions of entries long, object streams that
// inflate far past their size. Both engines repair around them into a file
// a strict reader accepts, no larger than what was found.
#include "pdf/streams/ObjectStreams.h"
#include "tests/fixtures/Oracles.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/RepairModes.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/reliability/Watchdog.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int kPages = 3;

// A plain file without its table, with `junk` added after its end.
std::string WithJunk(const std::string& junk)
{
    fixture::PdfSpec spec;
    spec.pages = kPages;
    fixture::PdfFile pdf = fixture::BuildPdf(spec);
    fixture::BlankXref(pdf);
    return pdf.bytes + junk;
}

// Repairs `source` in both modes and checks what each wrote.
void ExpectRepairedWithinBound(const std::string& source, size_t bound, const std::string& absent)
{
    fixture::TempDir dir;
    fixture::WriteFile(dir / "source.pdf", source);
    fixture::RunningScope running;
    for (const auto& [mode, repair] : fixture::kRepairModes) {
        SCOPED_TRACE(mode);
        const auto output = dir / (std::string(mode) + ".pdf");
        bool repaired = false;
        reliability::WithinSeconds(60, mode, [&, repair = repair] { repaired = repair(dir / "source.pdf", output); });
        ASSERT_TRUE(repaired);
        const std::string bytes = fixture::ReadFile(output);
        EXPECT_LE(bytes.size(), bound);
        EXPECT_EQ(bytes.find(absent), std::string::npos);
        if (auto check = fixture::QpdfCheck(output)) {
            EXPECT_TRUE(fixture::QpdfCheckClean(*check)) << check->output;
            EXPECT_EQ(fixture::QpdfPageCount(output), kPages);
        }
    }
}

}  // namespace

TEST(HostileFiles, NumbersThatWouldWrapAreNoObjects)
{
    // Taken as objects, these numbers wrapped the highest number: the new
    // catalog took an existing number or one past 32 bits.
    for (const char* header : {"-1 0 obj", "2147483647 0 obj", "4294967295 0 obj", "8388608 0 obj"}) {
        SCOPED_TRACE(header);
        const std::string source = WithJunk(std::string(header) + "\n<< /Type /Page /Parent 2 0 R >>\nendobj\n");
        ExpectRepairedWithinBound(source, 2 * source.size() + 4096, header);
    }
}

TEST(HostileFiles, OneLargeNumberKeepsTheOutputSmall)
{
    // A full table up to this number was 168 MB, placeholders for it 460 MB.
    const std::string source = WithJunk("8388590 0 obj\n<< /Junk 1 >>\nendobj\n");
    ExpectRepairedWithinBound(source, 2 * source.size() + 64 * 1024, "8388589 0 obj");
}

TEST(HostileFiles, LinesOfHeadersNumberedZeroLeaveThePagesWhole)
{
    // Each line is an object numbered 0 that loses its "endobj" at the
    // next; Advanced kept a record of every one and copied them twice more
    // to choose among them (13.7 GB for 1 GiB of lines).
    for (const std::string lines : {"0 0 obj\n", "0 0 obj\n0 1 obj\n"}) {
        SCOPED_TRACE(lines);
        std::string junk;
        while (junk.size() < 800000)
            junk += lines;
        const std::string source = WithJunk(junk);
        // Advanced writes each as "0 0 obj null endobj"; Standard drops them.
        ExpectRepairedWithinBound(source, 3 * source.size(), "0 0 obj\n0 0 obj");
    }
}

TEST(HostileFiles, ObjectStreamBombStaysWithinTheBudget)
{
    // Sixteen streams of 400 kB objects: 6.4 MB from a few kilobytes.
    const std::string source = WithJunk(fixture::ObjectStreamBomb(16, 400000));
    ExpectRepairedWithinBound(source, ExpansionBudget(source.size()) + 64 * 1024, "102 0 obj\n<< /Fill");
}
