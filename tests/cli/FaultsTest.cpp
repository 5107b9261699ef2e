// pagewright-cli when the machine fails it: a full disk (a small tmpfs,
// skipped where it cannot be mounted), a run killed outright, a source that
// vanishes, a file name at the length limit, a password-protected file.
// Each case checks the exit status, the messages and what is left on disk.
#include "jobs/OutputPlacement.h"
#include "tests/cli/CliRunner.h"
#include "tests/encryption/EncryptedFixtures.h"
#include "tests/fixtures/Oracles.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/runs/RunTestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>

namespace fs = std::filesystem;

namespace {

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Every file below the folder (but the test's own filler), none empty.
void ExpectNoEmptyFile(const fs::path& folder)
{
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().filename() != "filler") {
            EXPECT_GT(entry.file_size(), 0u) << entry.path();
        }
    }
}

std::function<bool()> HasEntryStarting(const fs::path& folder, const std::string& start)
{
    return [folder, start] {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error))
            if (entry.path().filename().string().starts_with(start))
                return true;
        return false;
    };
}

// A tmpfs of a few pages, mounted for the test's lifetime; not mounted where
// the system refuses (no privilege, a container without mounts).
class SmallDisk {
public:
    SmallDisk(const fs::path& at, uint64_t bytes) : m_at(at)
    {
        fs::create_directory(at);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
        m_mounted = ::mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(m_at.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return m_mounted; }

private:
    fs::path m_at;
    bool m_mounted = false;
};

constexpr uint64_t kPage = 4096;

uint64_t Pages(uint64_t bytes)
{
    return (bytes + kPage - 1) / kPage * kPage;
}

class Faults : public ::testing::TestWithParam<std::string> {
protected:
    fixture::TempDir dir;
};

}  // namespace

// Items of a save that do not fit say so with the system's reason, once
// each; the save fails and leaves no empty file. A repair and a preview into
// a full disk say the same.
TEST_P(Faults, FullDiskIsNamedOnceAndLeavesNothingEmpty)
{
    const fs::path source = runtest::WriteThreePagesTwoImages(dir / "report.pdf");
    // The sizes of what a save writes, measured where there is room.
    fs::create_directory(dir / "roomy");
    const CliResult roomy = RunCli({"save", "--mode", GetParam(), "--images", "--dest", (dir / "roomy").string(),
                                    source.string()});
    ASSERT_EQ(roomy.exitCode, 0) << roomy.err;
    uint64_t pdf = 0;
    std::map<std::string, uint64_t> images;   // by name: the order they are written in
    for (const auto& entry : fs::recursive_directory_iterator(dir / "roomy")) {
        if (entry.path().extension() == ".pdf")
            pdf = entry.file_size();
        else if (entry.path().extension() == ".png")
            images[entry.path().filename().string()] = entry.file_size();
    }
    ASSERT_EQ(images.size(), 2u);
    const uint64_t firstImage = images.begin()->second;
    ASSERT_GT(pdf, 0u);

    // Room for the repaired file and one image, not for the second or the text.
    const fs::path disk = dir / "disk";
    const SmallDisk small(disk, Pages(pdf) + Pages(firstImage));
    if (!small.Mounted())
        GTEST_SKIP() << "a tmpfs cannot be mounted here";

    const CliResult save = RunCli({"save", "--mode", GetParam(), "--images", "--text", "--dest", disk.string(),
                                   source.string()});
    EXPECT_EQ(save.exitCode, 1) << save.err;
    EXPECT_NE(save.err.find("images could not be extracted (they could not be written: No space left on device)"),
              std::string::npos)
        << save.err;
    EXPECT_NE(save.err.find("the text could not be written: No space left on device"), std::string::npos) << save.err;
    EXPECT_EQ(Count(save.err, "No space left on device"), 2u) << save.err;
    ASSERT_EQ(Names(disk).size(), 1u);
    EXPECT_EQ(runtest::PageCount(disk / Names(disk).front() / "report.pdf"), 3);
    ExpectNoEmptyFile(disk);

    // Now nothing fits at all: the filler takes what is left.
    {
        std::ofstream filler(disk / "filler", std::ios::binary);
        filler << std::string(2 * kPage, 'x') << std::flush;
    }
    const CliResult repair = RunCli({"repair", "--mode", GetParam(), source.string(), (disk / "out.pdf").string()});
    EXPECT_EQ(repair.exitCode, 1);
    EXPECT_NE(repair.err.find("No space left on device"), std::string::npos) << repair.err;
    EXPECT_FALSE(fs::exists(disk / "out.pdf"));

    const CliResult preview = RunCli({"preview", "--mode", GetParam(), source.string(), (disk / "thumbs").string()});
    EXPECT_EQ(preview.exitCode, 1);
    EXPECT_EQ(Count(preview.err, "cannot be written: No space left on device"), 1u) << preview.err;
    EXPECT_EQ(preview.err.find("nothing could be recovered"), std::string::npos) << preview.err;
    ExpectNoEmptyFile(disk);
}

// A run killed outright leaves its work under a hidden name that no finished
// output carries; the next run removes it, but never what a running process
// still holds.
TEST_P(Faults, KilledRunsLeaveNoFinishedLookingOutputAndTheNextRunClearsUp)
{
    const fs::path source = runtest::WriteThreePagesTwoImages(dir / "report.pdf");
    fs::create_directory(dir / "tmp");
    const ScopedTempDir temp(dir / "tmp");
    fs::create_directory(dir / "out");

    // Standard is held at its first stage line, which comes once the part
    // file is made, so it cannot end before the kill. Advanced prints no
    // stage line while it repairs: it is killed once its part file shows,
    // again until a run is caught before its end.
    const size_t nameLine = source.string().size() + 1;
    const std::vector<std::string> repairArguments = {"repair", "--verbose", "--mode", GetParam(), source.string(),
                                                      (dir / "out" / "out.pdf").string()};
    CliResult killedRepair;
    for (int attempt = 0; attempt < 20; ++attempt) {
        std::error_code error;
        fs::remove(dir / "out" / "out.pdf", error);
        killedRepair = GetParam() == std::string("standard")
                           ? RunCliSignalledAfter(repairArguments, nameLine, SIGKILL)
                           : RunCliSignalledWhen(repairArguments,
                                                 HasEntryStarting(dir / "out", ".out.pdf.pagewright-part-"), {SIGKILL});
        if (killedRepair.exitCode == -1)
            break;
    }
    EXPECT_EQ(killedRepair.exitCode, -1);
    ASSERT_EQ(Names(dir / "out").size(), 1u);
    const CliResult repair = RunCli({"repair", "--mode", GetParam(), source.string(), (dir / "out" / "out.pdf").string()});
    EXPECT_EQ(repair.exitCode, 0) << repair.err;
    EXPECT_EQ(Names(dir / "out"), std::vector<std::string>{"out.pdf"});

    const CliResult killedPreview = RunCliSignalledAfter(
        {"preview", "--verbose", "--mode", GetParam(), source.string(), (dir / "thumbs").string()}, nameLine,
        SIGKILL);
    EXPECT_EQ(killedPreview.exitCode, -1);
    EXPECT_FALSE(fs::is_empty(dir / "tmp"));
    const CliResult preview = RunCli({"preview", "--mode", GetParam(), source.string(), (dir / "thumbs").string()});
    EXPECT_EQ(preview.exitCode, 0) << preview.err;
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));

    // A save folder of a process that still runs (this one) is kept.
    fs::create_directory(dir / "saved");
    std::string problem;
    const WorkInProgress held = MakeSaveFolder((dir / "saved").string() + "/", problem);
    ASSERT_FALSE(held.path.empty()) << problem;
    const CliResult save = RunCli({"save", "--mode", GetParam(), "--dest", (dir / "saved").string(), source.string()});
    EXPECT_EQ(save.exitCode, 0) << save.err;
    const std::vector<std::string> saved = Names(dir / "saved");
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0], held.path.filename().string());
    EXPECT_TRUE(saved[1].ends_with("REPORT.PDF")) << saved[1];
}

// A source deleted once the run has started is named as gone.
TEST_P(Faults, SourceDeletedDuringThePreviewIsNamedAsGone)
{
    const fs::path source = runtest::WriteThreePagesTwoImages(dir / "report.pdf");
    const CliResult preview = RunCliSignalledWhen(
        {"preview", "--mode", GetParam(), source.string(), (dir / "thumbs").string()},
        [&source] { return fs::remove(source); }, {});
    EXPECT_EQ(preview.exitCode, 1);
    EXPECT_NE(preview.err.find("the file does not exist"), std::string::npos) << preview.err;
    EXPECT_EQ(preview.err.find("no page or image was found"), std::string::npos) << preview.err;
}

// A name of 244 bytes (the limit is 255) is saved: the stamped folder's stem
// is shortened, its extension and the file's own name kept.
TEST_P(Faults, LongestNamesAreSaved)
{
    const std::string name = std::string(236, 'r') + "\xc3\xa9" + "port.pdf";   // 246 bytes, an é at the cut
    const fs::path source = runtest::WriteThreePagesTwoImages(dir / name);
    fs::create_directory(dir / "out");
    const CliResult save = RunCli({"save", "--mode", GetParam(), "--images", "--text", "--dest",
                                   (dir / "out").string(), source.string()});
    EXPECT_EQ(save.exitCode, 0) << save.err;
    ASSERT_EQ(Names(dir / "out").size(), 1u);
    const std::string folder = Names(dir / "out").front();
    EXPECT_LE(folder.size(), 255u);
    EXPECT_TRUE(folder.ends_with(".PDF")) << folder;
    EXPECT_EQ(runtest::PageCount(dir / "out" / folder / name), 3);

    // A second save the same second takes the numbered copy, still within the limit.
    const CliResult again = RunCli({"save", "--mode", GetParam(), "--dest", (dir / "out").string(), source.string()});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    for (const std::string& made : Names(dir / "out"))
        EXPECT_LE(made.size(), 255u);
}

// A file with a user password and no object streams: its preview and the
// extras of its save name the password instead of a file without pages.
TEST_P(Faults, PasswordIsNamedWithoutObjectStreams)
{
    if (!fixture::QpdfAvailable())
        GTEST_SKIP() << "qpdf is not installed";
    const fs::path plain = runtest::WriteThreePagesTwoImages(dir / "plain.pdf");
    const fs::path source = dir / "protected.pdf";
    // qpdf warns (exit 3) of the fixture's damage and encrypts all the same.
    const fixture::ToolResult made = fixture::RunTool({QPDF_EXECUTABLE, "--object-streams=disable", "--encrypt",
                                                       "user", "owner", "256", "--", plain.string(), source.string()});
    ASSERT_TRUE(made.exitCode == 0 || made.exitCode == 3) << made.output;

    const CliResult preview = RunCli({"preview", "--mode", GetParam(), source.string(), (dir / "thumbs").string()});
    EXPECT_EQ(preview.exitCode, 1);
    EXPECT_NE(preview.err.find("the file is password-protected: its pages and images need the password"),
              std::string::npos)
        << preview.err;
    EXPECT_EQ(preview.err.find("nothing could be recovered"), std::string::npos) << preview.err;

    fs::create_directory(dir / "out");
    const CliResult save = RunCli({"save", "--mode", GetParam(), "--images", "--text", "--dest",
                                   (dir / "out").string(), source.string()});
    EXPECT_EQ(save.exitCode, 1);
    EXPECT_EQ(Count(save.err, "the file is password-protected"), 2u) << save.err;
    EXPECT_EQ(save.err.find("could not be opened"), std::string::npos) << save.err;
}

INSTANTIATE_TEST_SUITE_P(Modes, Faults, ::testing::Values("standard", "advanced"));
