// pagewright-cli end to end: generated damaged files in a temporary folder,
// the tool run as a separate process, its output streams and exit status.
#include "tests/cli/CliRunner.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/runs/RunTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>

#include <signal.h>

#include <algorithm>
#include <regex>

namespace fs = std::filesystem;

namespace {

// Writes a PDF damaged in its cross-reference table and its root object. The counts expected below
// rest on the defaults: 3 pages, 2 extracted images, and 3 + 2 = 5 thumbnails.
fs::path WriteDamaged(const fs::path& file, int pages = 3, int images = 2)
{
    fixture::PdfSpec spec;
    spec.pages = pages;
    for (int i = 0; i < images; ++i)
        spec.images.push_back(fixture::Image(fixture::ImageKind::Rgb, 40, 30, true));
    fixture::PdfFile pdf = fixture::BuildPdf(spec);
    fixture::BlankXref(pdf);
    fixture::BlankObject(pdf, pdf.rootNode);
    fixture::WriteFile(file, pdf.bytes);
    return file;
}

// Counts line ends, so a last line without one is not counted; a test that expects 1 also asks for
// the closing newline.
size_t Lines(const std::string& text)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The parameter is the repair mode, and each case works in a temporary folder of its own.
class CliTest : public ::testing::TestWithParam<std::string> {
protected:
    fixture::TempDir dir;
};

}  // namespace

TEST_P(CliTest, RepairWritesTheRepairedFileAtTheExactPath)
{
    const fs::path source = WriteDamaged(dir / "damaged.pdf");
    const fs::path output = dir / "repaired.pdf";
    const CliResult result = RunCli({"repair", "--mode", GetParam(), source.string(), output.string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The whole output is compared, so any further line on standard output fails the test too.
    EXPECT_EQ(result.out, "Repaired: " + output.string() + "\n");
    EXPECT_EQ(runtest::PageCount(output), 3);
    // Standard error is a pipe here: no progress, and nothing went wrong.
    EXPECT_EQ(result.err, "");
    // Nothing but the source and the result is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST_P(CliTest, SaveWritesStampedFoldersAndNamesTheFileThatFailed)
{
    fs::create_directory(dir / "out");
    const fs::path good = WriteDamaged(dir / "good.pdf");
    const fs::path bad = dir / "notes.pdf";
    fixture::WriteFile(bad, "just some notes\n");
    const CliResult result = RunCli({"save", "--mode=" + GetParam(), "--dest", (dir / "out").string(), "--images",
                                     "--text", good.string(), bad.string()});
    // One failed source makes the run exit with 1, yet the other source must still be saved, as
    // the checks below show.
    EXPECT_EQ(result.exitCode, 1);

    std::smatch match;
    // regex_match has to cover the entire output, so the single line also proves that the failed
    // file is not reported as repaired. The folder carries the source's name in capitals, while
    // the file inside keeps its own spelling; the group captures the full path.
    ASSERT_TRUE(std::regex_match(result.out, match,
                                 std::regex("Repaired: (.*/out/[A-Z]{3}-\\d{2}-\\d{4}\\(\\d{2}-\\d{2}-\\d{2}-(AM|PM)\\)GOOD\\.PDF/good\\.pdf)\n")))
        << result.out;
    const fs::path output = match[1].str();
    EXPECT_EQ(runtest::PageCount(output), 3);
    EXPECT_TRUE(fs::exists(output.parent_path() / "good.txt"));
    size_t images = 0;
    // Only names with exactly four digits count, so the PDF and the text file beside the images do
    // not disturb the total.
    for (const auto& entry : fs::directory_iterator(output.parent_path()))
        images += std::regex_match(entry.path().filename().string(), std::regex("img-\\d{4}\\.png")) ? 1 : 0;
    EXPECT_EQ(images, 2u);

    const std::string errorLine = "pagewright-cli: " + bad.string() + ": not repaired: ";
    EXPECT_NE(result.err.find(errorLine), std::string::npos) << result.err;
    // The failure must be pinned on the bad file alone; the good one may not appear with the same
    // message.
    EXPECT_EQ(result.err.find(good.string() + ": not repaired"), std::string::npos);
}

TEST_P(CliTest, SaveBesideTheSource)
{
    const fs::path source = WriteDamaged(dir / "beside.pdf");
    const CliResult result = RunCli({"save", "--mode", GetParam(), "--beside-source", source.string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // rfind from position 0 can match only at the start, which makes this a prefix check. It must
    // pass before the path is cut out below.
    ASSERT_EQ(result.out.rfind("Repaired: " + dir.path().string() + "/", 0), 0u) << result.out;
    // "Repaired: " takes 10 characters and the newline one more. Of an output of 31 characters,
    // the path is the 20 that start at index 10.
    EXPECT_EQ(runtest::PageCount(result.out.substr(10, result.out.size() - 11)), 3);
}

TEST_P(CliTest, SameNamedSourcesKeepOutputsOfTheirOwn)
{
    // Saved in one run, most often within one second: each output keeps its
    // pages, and each "Repaired:" line names the file actually written.
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    fs::create_directory(dir / "out");
    // The page counts differ, 2 and 5, so that an output overwritten by the other or named on the
    // wrong line shows up in the checks below.
    const fs::path a = WriteDamaged(dir / "a" / "report.pdf", 2, 0);
    const fs::path b = WriteDamaged(dir / "b" / "report.pdf", 5, 0);
    const CliResult result =
        RunCli({"save", "--mode", GetParam(), "--dest", (dir / "out").string(), a.string(), b.string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;

    std::smatch match;
    // The dot does not match a newline, so each group holds exactly one path, and the lines must
    // come in the order of the arguments.
    ASSERT_TRUE(std::regex_match(result.out, match, std::regex("Repaired: (.*)\nRepaired: (.*)\n"))) << result.out;
    const fs::path first = match[1].str();
    const fs::path second = match[2].str();
    EXPECT_NE(first, second);
    // Two steps up lead from the file to its stamped folder and from there to the destination.
    EXPECT_EQ(first.parent_path().parent_path(), dir / "out");
    EXPECT_EQ(second.parent_path().parent_path(), dir / "out");
    EXPECT_EQ(runtest::PageCount(first), 2);
    EXPECT_EQ(runtest::PageCount(second), 5);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 2);
}

TEST_P(CliTest, PreviewWritesTheThumbnailsAndPrintsTheirCount)
{
    const fs::path source = WriteDamaged(dir / "damaged.pdf");
    const CliResult result = RunCli({"preview", "--mode", GetParam(), source.string(), (dir / "thumbs").string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "5\n");
    for (int i = 0; i < 5; ++i) {
        const QImage image(QString::fromStdString((dir / "thumbs" / ("Image" + std::to_string(i) + ".png")).string()));
        // An image that is missing or cannot be read has the size 0 x 0, so this also proves that
        // each file exists. The numbers run from 0 to 4, and the check after the loop rules out a
        // sixth.
        EXPECT_EQ(image.size(), QSize(200, 200)) << i;
    }
    EXPECT_FALSE(fs::exists(dir / "thumbs" / "Image5.png"));
}

// Runs every TEST_P of this suite twice, once per mode.
INSTANTIATE_TEST_SUITE_P(Modes, CliTest, ::testing::Values("standard", "advanced"));

TEST(Cli, RepairNeverOverwritesTheSource)
{
    fixture::TempDir dir;
    const fs::path source = WriteDamaged(dir / "damaged.pdf");
    const std::string before = fixture::ReadFile(source);
    fs::create_symlink(source, dir / "link.pdf");
    fs::create_directory(dir / "sub");
    // Four spellings of one file: the path itself, one with a dot in it, a symbolic link, and a
    // detour through a folder, which has to exist for the ".." to resolve. Comparing the text of
    // the paths would catch only the first.
    for (const fs::path& output : {source, dir / "." / "damaged.pdf", dir / "link.pdf", dir / "sub" / ".." / "damaged.pdf"}) {
        const CliResult result = RunCli({"repair", source.string(), output.string()});
        // Refused as wrong usage, with status 2, and not as a failed repair, which gives 1.
        EXPECT_EQ(result.exitCode, 2) << output;
        EXPECT_EQ(Lines(result.err), 1u) << result.err;
        EXPECT_NE(result.err.find("source"), std::string::npos) << result.err;
    }
    EXPECT_EQ(fixture::ReadFile(source), before);
}

TEST(Cli, RepairRefusesSourcesThatCannotBeRead)
{
    fixture::TempDir dir;
    fs::create_directory(dir / "folder.pdf");
    fixture::WriteFile(dir / "empty.pdf", "");
    const std::pair<fs::path, std::string> cases[] = {
        {dir / "missing.pdf", "does not exist"},
        {dir / "folder.pdf", "folder"},
        {dir / "empty.pdf", "empty"},
    };
    // Unlike wrong usage, an unreadable source counts as a failed run: status 1, a single line
    // that begins with the tool's name and the path, and no output file.
    for (const auto& [source, reason] : cases) {
        const CliResult result = RunCli({"repair", source.string(), (dir / "out.pdf").string()});
        EXPECT_EQ(result.exitCode, 1) << source;
        EXPECT_EQ(Lines(result.err), 1u) << result.err;
        EXPECT_EQ(result.err.rfind("pagewright-cli: " + source.string() + ": ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find(reason), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(dir / "out.pdf"));
    }
}

TEST(Cli, FailedRepairKeepsAnExistingOutputAndLeavesNoPart)
{
    fixture::TempDir dir;
    fixture::WriteFile(dir / "notes.pdf", "no objects in here\n");
    fixture::WriteFile(dir / "out.pdf", "earlier result");
    for (const std::string mode : {"standard", "advanced"}) {
        // The output already exists and must survive the failure byte for byte, in both modes.
        const CliResult result = RunCli({"repair", "--mode", mode, (dir / "notes.pdf").string(), (dir / "out.pdf").string()});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find("notes.pdf: not repaired: "), std::string::npos) << result.err;
        EXPECT_EQ(fixture::ReadFile(dir / "out.pdf"), "earlier result");
        // The two entries are the source and the earlier result; a part file left behind would be
        // a third.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
    }
}

TEST(Cli, BadUsageExitsWithTwo)
{
    fixture::TempDir dir;
    const std::string file = WriteDamaged(dir / "a.pdf").string();
    const std::string bytes = fixture::ReadFile(file);
    // The cases cover a missing or unknown command, missing operands, options that belong to
    // another command, conflicting destinations, bad job counts, and reports that cannot be
    // created or would replace the source. Several name a relative output, which would land in the
    // working folder if the tool went ahead.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"mend", file},
        {"repair", file},
        {"repair", "--mode", "quick", file, "out.pdf"},
        {"repair", "--bogus", file, "out.pdf"},
        {"repair", "--images", file, "out.pdf"},
        {"save", file},
        {"save", "--dest", dir.path().string(), "--beside-source", file},
        {"save", "--dest", dir.path().string()},
        {"save", "--dest", (dir / "missing").string(), file},
        {"preview", file},
        {"save", "--jobs", "0", "--dest", dir.path().string(), file},
        {"save", "--jobs", "two", "--dest", dir.path().string(), file},
        {"save", "--jobs=", "--dest", dir.path().string(), file},
        {"repair", "--jobs", "2", file, "out.pdf"},
        {"preview", "--report", "-", file, "thumbs"},
        {"repair", "--report", (dir / "missing" / "report.jsonl").string(), file, (dir / "out.pdf").string()},
        {"repair", "--report", file, file, (dir / "out.pdf").string()},
        {"save", "--report", file, "--dest", dir.path().string(), file},
    };
    for (const auto& arguments : cases) {
        const CliResult result = RunCli(arguments);
        EXPECT_EQ(result.exitCode, 2) << testing::PrintToString(arguments);
        EXPECT_EQ(result.err.rfind("pagewright-cli: ", 0), 0u) << result.err;
    }
    // A report named like the source never empties it.
    EXPECT_EQ(fixture::ReadFile(file), bytes);
}

TEST(Cli, HelpAndVersion)
{
    const CliResult help = RunCli({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* text : {"repair [--mode standard|advanced] [--report FILE] INPUT OUTPUT", "--beside-source", "--jobs N", "--report FILE", "preview", "--verbose", "--quiet", "FOLDER", "SIGTERM",
                             "128+N stopped by signal N"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
    const CliResult version = RunCli({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // The version must be three numbers separated by dots, on a line of its own.
    EXPECT_TRUE(std::regex_match(version.out, std::regex("pagewright-cli \\d+\\.\\d+\\.\\d+\n"))) << version.out;
}

TEST(Cli, InterruptStopsTheRunAndReportsIt)
{
    fixture::TempDir dir;
    // Many pages and no images, so that the interrupt arrives while thumbnails are still being
    // made.
    const fs::path source = WriteDamaged(dir / "long.pdf", 400, 0);
    bool sent = false;
    const CliResult result =
        RunCli({"--verbose", "preview", source.string(), (dir / "thumbs").string()}, [&sent](pid_t child, const std::string& err) {
            // The callback sees the whole text again after each read, so without the flag every
            // later read would send another signal.
            if (!sent && err.find("Please wait while images are extracting....") != std::string::npos) {
                sent = true;
                kill(child, SIGINT);
            }
        });
    // If the phrase never came, no signal was sent, and the checks below would judge a run that
    // was not interrupted.
    ASSERT_TRUE(sent);
    // SIGINT is 2, so the status is 130. The tool has to catch the signal and exit by itself:
    // dying from it would give -1 here.
    EXPECT_EQ(result.exitCode, 128 + SIGINT) << result.err;
    EXPECT_NE(result.err.find("long.pdf: stopped"), std::string::npos) << result.err;
    // A stop during the renderings keeps what was listed before it: the
    // count printed is the thumbnails written, short of the whole document.
    const int written = std::stoi(result.out);
    EXPECT_LT(written, 400);
    // The printed count has to agree with the folder, so a half-written thumbnail or other
    // leftover would break the equality.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "thumbs"), fs::directory_iterator()), written);
}
