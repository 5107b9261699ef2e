// pagewright-cli with sources and destinations that cannot work: each gets
// a clear one-line reason and an exit status of 1, and no file is lost,
// overwritten or left half-written.
#include "tests/cli/CliRunner.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/runs/RunTestSupport.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;

size_t Entries(const fs::path& folder)
{
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// A sparse file of zeros: no line break, no object, nothing on the disk.
fs::path SparseFile(const fs::path& file, uint64_t size)
{
    fixture::WriteFile(file, "");
    fs::resize_file(file, size);
    return file;
}

// The tool as the unprivileged user, so that file permissions apply even
// when the tests run as root.
void AsNobody()
{
    if (getuid() == 0) {
        setgroups(0, nullptr);
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0)
            _exit(126);
    }
}

// Lets the unprivileged user into the test folder; false when the tool
// itself cannot be run by that user (a build under a private home).
bool PrepareForNobody(const fixture::TempDir& dir)
{
    fs::permissions(dir.path(), fs::perms::all);
    return RunCli({"--version"}, {}, AsNobody).exitCode == 0;
}

void ExpectOneReason(const CliResult& result, const fs::path& file, const std::string& reason)
{
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_TRUE(result.out.empty()) << result.out;
    const std::string line = "pagewright-cli: " + file.string() + ": ";
    EXPECT_NE(result.err.find(line), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(reason), std::string::npos) << result.err;
}

class BadInput : public ::testing::TestWithParam<std::string> {
protected:
    fixture::TempDir dir;
};

}  // namespace

TEST_P(BadInput, SaveNamesEachSourceThatCannotBeRepairedAndGoesOn)
{
    fs::create_directory(dir / "out");
    fixture::WriteFile(dir / "empty.pdf", "");
    const std::vector<std::pair<fs::path, std::string>> bad = {
        {dir / "missing.pdf", "does not exist"},
        {dir / "empty.pdf", "empty"},
        {runtest::WriteNotPdf(dir / "letter.pdf"), "not a PDF file"},
        {SparseFile(dir / "huge.pdf", uint64_t{4} << 30), "4 GiB"},
    };
    std::vector<std::string> arguments = {"save", "--mode", GetParam(), "--dest", (dir / "out").string()};
    for (const auto& [source, reason] : bad)
        arguments.push_back(source.string());
    const fs::path good = runtest::WriteThreePagesTwoImages(dir / "good.pdf");
    arguments.push_back(good.string());

    const CliResult result = RunCli(arguments);
    EXPECT_EQ(result.exitCode, 1);
    for (const auto& [source, reason] : bad) {
        const std::string line = "pagewright-cli: " + source.string() + ": not repaired: ";
        const size_t at = result.err.find(line);
        ASSERT_NE(at, std::string::npos) << source << "\n" << result.err;
        EXPECT_NE(result.err.substr(at, result.err.find('\n', at) - at).find(reason), std::string::npos) << result.err;
    }
    EXPECT_EQ(result.out.rfind("Repaired: ", 0), 0u) << result.out;
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1);
}

TEST_P(BadInput, LongSourcesWithoutLineBreaksEndQuickly)
{
    // 200 MB without a line break (read once), and 4 GiB (never read whole).
    for (const uint64_t size : {uint64_t{200} << 20, uint64_t{4} << 30}) {
        const fs::path source = SparseFile(dir / "long.pdf", size);
        const auto start = std::chrono::steady_clock::now();
        const CliResult result = RunCli({"repair", "--mode", GetParam(), source.string(), (dir / "out.pdf").string()});
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ExpectOneReason(result, source, size > (uint64_t{1} << 32) - 1 ? "4 GiB" : "not repaired");
        EXPECT_EQ(Entries(dir.path()), 1u);
        RecordProperty("seconds_" + std::to_string(size >> 20) + "MiB", std::to_string(seconds));
        fs::remove(source);
    }
}

TEST_P(BadInput, DestinationThatCannotBeWrittenKeepsWhatWasThere)
{
    const fs::path source = runtest::WriteThreePagesTwoImages(dir / "report.pdf");
    const CliResult missing =
        RunCli({"repair", "--mode", GetParam(), source.string(), (dir / "no" / "such" / "out.pdf").string()});
    ExpectOneReason(missing, dir / "no" / "such" / "out.pdf", "cannot be written");
    EXPECT_FALSE(fs::exists(dir / "no"));

    // A full disk: writes fail once a file reaches half the size of the source.
    fixture::WriteFile(dir / "out.pdf", "earlier result");
    const rlim_t cap = fs::file_size(source) / 2;
    const CliResult full = RunCli({"repair", "--mode", GetParam(), source.string(), (dir / "out.pdf").string()}, {}, [cap] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{cap, cap};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    ExpectOneReason(full, source, "not repaired");
    EXPECT_EQ(fixture::ReadFile(dir / "out.pdf"), "earlier result");
    EXPECT_EQ(Entries(dir.path()), 2u);   // no part file left beside it
}

TEST_P(BadInput, PermissionsAreHonoured)
{
    if (!PrepareForNobody(dir))
        GTEST_SKIP() << "the tool cannot be run as an unprivileged user here";
    const fs::path source = runtest::WriteThreePagesTwoImages(dir / "report.pdf");
    const fs::path secret = runtest::WriteThreePagesTwoImages(dir / "secret.pdf");
    fs::permissions(secret, fs::perms::none);
    fs::create_directory(dir / "locked");
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    fs::create_directory(dir / "open");
    fs::permissions(dir / "open", fs::perms::all);

    const CliResult unreadable =
        RunCli({"repair", "--mode", GetParam(), secret.string(), (dir / "open" / "out.pdf").string()}, {}, AsNobody);
    ExpectOneReason(unreadable, secret, "cannot be read");
    const CliResult readOnly =
        RunCli({"repair", "--mode", GetParam(), source.string(), (dir / "locked" / "out.pdf").string()}, {}, AsNobody);
    ExpectOneReason(readOnly, dir / "locked" / "out.pdf", "cannot be written");
    const CliResult save =
        RunCli({"save", "--mode", GetParam(), "--dest", (dir / "locked").string(), source.string()}, {}, AsNobody);
    ExpectOneReason(save, source, "could not be created");
    // A preview into a folder it cannot write is a failure with a reason, not bad usage.
    const CliResult preview =
        RunCli({"preview", "--mode", GetParam(), source.string(), (dir / "locked").string()}, {}, AsNobody);
    ExpectOneReason(preview, dir / "locked", "cannot be written into: Permission denied");
    EXPECT_EQ(Entries(dir / "open"), 0u);
    EXPECT_EQ(Entries(dir / "locked"), 0u);

    // A folder of a saved tree that cannot be read is named; the rest is saved.
    fs::create_directories(dir / "tree" / "shut");
    fs::copy_file(source, dir / "tree" / "report.pdf");
    fs::copy_file(source, dir / "tree" / "shut" / "hidden.pdf");
    fs::permissions(dir / "tree" / "shut", fs::perms::none);
    const CliResult tree =
        RunCli({"save", "--mode", GetParam(), "--dest", (dir / "open").string(), (dir / "tree").string()}, {}, AsNobody);
    EXPECT_EQ(tree.exitCode, 1) << tree.err;
    EXPECT_NE(tree.err.find("pagewright-cli: " + (dir / "tree" / "shut").string() + ": cannot be read: Permission denied\n"),
              std::string::npos)
        << tree.err;
    EXPECT_EQ(std::count(tree.out.begin(), tree.out.end(), '\n'), 1) << tree.out;
    fs::permissions(dir / "tree" / "shut", fs::perms::owner_all);
}

INSTANTIATE_TEST_SUITE_P(Modes, BadInput, ::testing::Values("standard", "advanced"));
