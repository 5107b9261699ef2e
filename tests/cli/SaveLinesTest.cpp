// What pagewright-cli save says on standard error: a line per file as it
// ends, one summary line at the end, a rewritten progress line on a
// terminal, errors alone with --quiet and the stages with --verbose; and
// that standard output stays the same whatever is chosen.
#include "tests/cli/CliRunner.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/runs/RunTestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <regex>

namespace fs = std::filesystem;

namespace {

constexpr const char* kNotPdfReason = "not repaired: not a PDF file: it holds no PDF header and no object";

class SaveLines : public ::testing::Test {
protected:
    SaveLines()
    {
        fs::create_directory(dir / "out");
        runtest::WritePages(dir / "good.pdf", 3);
        runtest::WriteNotPdf(dir / "letter.pdf");
    }
    std::vector<std::string> Save(const std::vector<std::string>& options, const std::vector<std::string>& files) const
    {
        std::vector<std::string> arguments = options;
        arguments.insert(arguments.end(), {"save", "--jobs", "1", "--dest", (dir / "out").string()});
        for (const std::string& file : files)
            arguments.push_back((dir / file).string());
        return arguments;
    }
    std::string ErrorLine(const std::string& file, const std::string& reason) const
    {
        return "pagewright-cli: " + (dir / file).string() + ": " + reason + "\n";
    }
    std::string RepairedLine(const std::string& file, int pages) const
    {
        return (dir / file).string() + ": repaired, " + std::to_string(pages) + " pages\n";
    }

    fixture::TempDir dir;
};

}  // namespace

TEST_F(SaveLines, EachFileEndsWithALineAndTheSaveWithASummary)
{
    const std::string summary = "Repaired 1 of 2 files \\(1 not repaired\\) in \\d+\\.\\d s\n";
    struct Case {
        std::vector<std::string> options;
        bool results;   // the per-file lines and the summary
        bool stages;    // the runs' own status texts
    };
    for (const Case& c : {Case{{}, true, false}, Case{{"--quiet"}, false, false}, Case{{"-q"}, false, false},
                          Case{{"--verbose"}, true, true}}) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        const CliResult result = RunCli(Save(c.options, {"good.pdf", "letter.pdf"}));
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(std::regex_match(result.out, std::regex("Repaired: .*/good\\.pdf\n"))) << result.out;
        const std::string error = ErrorLine("letter.pdf", kNotPdfReason);
        EXPECT_NE(result.err.find(error), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find(RepairedLine("good.pdf", 3)) != std::string::npos, c.results) << result.err;
        EXPECT_EQ(std::regex_search(result.err, std::regex("(^|\n)" + summary + "$")), c.results) << result.err;
        EXPECT_EQ(result.err.find("Please wait while pdf file is scanning....") != std::string::npos, c.stages)
            << result.err;
        if (!c.results && !c.stages) {
            EXPECT_EQ(result.err, error);
        }
        // On a pipe nothing is redrawn.
        EXPECT_EQ(result.err.find('\r'), std::string::npos);
    }
    EXPECT_EQ(RunCli({"--quiet", "--verbose", "save", "--dest", dir.path().string(), (dir / "good.pdf").string()}).exitCode,
              2);
}

TEST_F(SaveLines, SummaryCountsTheFilesAStopCutShort)
{
    // The stop comes while the third file is repaired: the tool holds still
    // at that file's second stage line, its first ones written.
    for (const char* name : {"third.pdf", "fourth.pdf"})
        runtest::WritePages(dir / name, 2);
    const std::vector<std::string> arguments =
        Save({"--verbose"}, {"good.pdf", "letter.pdf", "third.pdf", "fourth.pdf"});
    const CliResult whole = RunCli(arguments);
    ASSERT_EQ(whole.exitCode, 1) << whole.err;
    const std::string stage = "third.pdf: Please wait while pdf file is scanning....\n";
    const size_t at = whole.err.find(stage);
    ASSERT_NE(at, std::string::npos) << whole.err;
    fs::remove_all(dir / "out");
    fs::create_directory(dir / "out");

    const CliResult stopped = RunCliSignalledAfter(arguments, at + stage.size(), SIGINT);
    EXPECT_EQ(stopped.exitCode, 128 + SIGINT) << stopped.err;
    EXPECT_TRUE(std::regex_match(stopped.out, std::regex("Repaired: .*/good\\.pdf\n"))) << stopped.out;
    EXPECT_NE(stopped.err.find(ErrorLine("letter.pdf", kNotPdfReason)), std::string::npos) << stopped.err;
    EXPECT_NE(stopped.err.find(ErrorLine("third.pdf", "not repaired: stopped")), std::string::npos) << stopped.err;
    EXPECT_TRUE(std::regex_search(
        stopped.err,
        std::regex("\nRepaired 1 of 4 files \\(1 not repaired, 1 stopped, 1 not started\\) in \\d+\\.\\d s\n$")))
        << stopped.err;
}

TEST_F(SaveLines, TerminalShowsOneProgressLineThatRewritesItself)
{
    const CliResult result = RunCliOnTerminal(Save({}, {"good.pdf", "letter.pdf"}));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(std::regex_match(result.out, std::regex("Repaired: .*/good\\.pdf\n"))) << result.out;
    // The line is drawn over itself ("\r", then erased to its end), with the
    // files done of all and the current file's name.
    EXPECT_NE(result.err.find("\r\033[K[------------------------] 0/2 done  good.pdf"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("] 1/2 done  letter.pdf"), std::string::npos) << result.err;
    // The lines of their own start on a clean line (the terminal turns "\n" into "\r\n").
    EXPECT_NE(result.err.find("\r\033[K" + (dir / "good.pdf").string() + ": repaired, 3 pages\r\n"), std::string::npos)
        << result.err;
    EXPECT_TRUE(std::regex_search(result.err, std::regex("\r\033\\[KRepaired 1 of 2 files \\(1 not repaired\\) in "
                                                         "\\d+\\.\\d s\r\n$")))
        << result.err;
    EXPECT_EQ(result.err.find("Please wait"), std::string::npos) << result.err;
}
