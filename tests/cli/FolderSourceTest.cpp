// Folders given to pagewright-cli save: every PDF file under them, found as
// the list page's search finds them, saved in a stable order.
#include "tests/cli/CliRunner.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/runs/RunTestSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The sources the "Repaired:" lines name, from the output folder each is in
// ("...(01-27-02-PM)REPORT.PDF/report.pdf": the name of the source file).
std::vector<std::string> RepairedNames(const std::string& out)
{
    std::vector<std::string> names;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        EXPECT_EQ(line.rfind("Repaired: ", 0), 0u) << line;
        names.push_back(fs::path(line.substr(10)).filename().string());
    }
    return names;
}

}  // namespace

TEST(FolderSource, SaveTakesEveryPdfFileOfTheTreeInSortedOrder)
{
    fixture::TempDir dir;
    const fs::path tree = dir / "scans";
    fs::create_directories(tree / "2024" / "march");
    fs::create_directories(dir / "elsewhere");
    fs::create_directory(dir / "out");
    runtest::WritePages(tree / "b.pdf", 2);
    runtest::WritePages(tree / "A.PDF", 1);
    runtest::WritePages(tree / "2024" / "march" / "c.pdf", 3);
    fixture::WriteFile(tree / "2024" / "notes.txt", "not a PDF file, and not named like one\n");
    runtest::WritePages(dir / "elsewhere" / "outside.pdf", 4);
    fs::create_directory_symlink(dir / "elsewhere", tree / "linked");
    const fs::path single = runtest::WritePages(dir / "single.pdf", 5);

    // Whatever the number of workers, the lines come in the order of the list.
    for (const std::string jobs : {"1", "3"}) {
        const CliResult result =
            RunCli({"save", "--jobs", jobs, "--dest", (dir / "out").string(), tree.string(), single.string()});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(RepairedNames(result.out), (std::vector<std::string>{"c.pdf", "A.PDF", "b.pdf", "single.pdf"}));
        EXPECT_NE(result.err.find(tree.string() + "/2024/march/c.pdf: repaired, 3 pages\n"), std::string::npos)
            << result.err;
        EXPECT_TRUE(std::regex_search(result.err, std::regex("\nRepaired 4 of 4 files in \\d+\\.\\d s\n$"))) << result.err;
        EXPECT_EQ(result.err.find("outside.pdf"), std::string::npos) << result.err;
    }
    // The files went where their lines say; nothing came from the linked folder.
    EXPECT_EQ(runtest::NamesMatching(dir / "out", ".*OUTSIDE.*").size(), 0u);
    EXPECT_EQ(runtest::NamesMatching(dir / "out", ".*C\\.PDF.*").size(), 2u);
}

TEST(FolderSource, FolderWithoutPdfFilesIsNamed)
{
    fixture::TempDir dir;
    fs::create_directories(dir / "empty" / "sub");
    fixture::WriteFile(dir / "empty" / "sub" / "letter.txt", "hello\n");
    const fs::path good = runtest::WritePages(dir / "good.pdf", 2);
    const CliResult result = RunCli({"save", "--dest", dir.path().string(), (dir / "empty").string(), good.string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("pagewright-cli: " + (dir / "empty").string() + ": holds no PDF file\n"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(RepairedNames(result.out), std::vector<std::string>{"good.pdf"});

    const CliResult alone = RunCli({"save", "--dest", dir.path().string(), (dir / "empty").string()});
    EXPECT_EQ(alone.exitCode, 1);
    EXPECT_TRUE(alone.out.empty());
    EXPECT_TRUE(std::regex_search(alone.err, std::regex("\nRepaired 0 of 0 files in \\d+\\.\\d s\n$"))) << alone.err;
}
