/*
 * Runs whole saves through SaveWorkerProc against files in a temporary folder, with a recording
 * view in place of the page's controls and a fixed clock, then checks the report, the files on
 * disk and the recorded events. Sources reach the worker either as one path in the page state or
 * through the list that the global recovery job points at. A callback on the view's events lets a
 * test stop, kill or break a save while its repair is under way. The process-wide running flag is
 * shared state: a test clears it to ask for a stop, and a finished run has to leave it at 0.
 */
#include "jobs/ControlIds.h"
#include "jobs/OutputNaming.h"
#include "jobs/OutputPlacement.h"
#include "runstate/RecoveryJob.h"
#include "jobs/SaveRun.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/runs/RecordingPageView.h"
#include "tests/runs/RunTestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;
namespace id = SaveControl;

namespace {

constexpr const char* kSuccess = "Recovery for selected PDF file has been completed successfully.";
// Regular expression for the stamp alone, without the file name; "DEC-15-2026(01-07-08-PM)"
// matches it. The parentheses around the time are escaped because they are literal, while the pair
// around AM|PM is a group.
const std::string kFolderPattern = "[A-Z]{3}-\\d{2}-\\d{4}\\(\\d{2}-\\d{2}-\\d{2}-(AM|PM)\\)";

// Every save of a test happens at this one moment, so that names never
// depend on how fast the machine is.
constexpr std::time_t kMoment = 1797340028;

// The stamped folder name every save of a test starts from.
std::string StampedFolder(const std::string& name)
{
    // The stamp comes from the production formatter, so a path built here cannot show that the
    // stamp's format is right. The regular expression in the first test checks the format by
    // itself.
    std::string folder = FormatTimeStamp(kMoment) + name;
    // Only the ASCII letters a to z change, in the stamp and the name alike, so "report.pdf" ends
    // as "REPORT.PDF" while digits, brackets and bytes above 127 stay as they are.
    std::transform(folder.begin(), folder.end(), folder.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return folder;
}

// The first moment of a repair that both engines show: a progress message,
// or the status line announcing the repair.
bool RepairUnderWay(const std::string& event)
{
    // rfind with position 0 can match only at the start, so it works as a prefix test. The status
    // text has to match whole. In mode 2 a plain save writes no status text, so there only the
    // progress event can match.
    return event.rfind("progress ", 0) == 0 || event == "text 1013 Please wait while pdf file is repairing....";
}

// A fixed list of paths served through the interface the worker reads its sources from. An index
// outside the list, a negative one included, makes at() throw instead of reading past the end.
class FileList : public FileListSource {
public:
    explicit FileList(std::vector<fs::path> files) : m_files(std::move(files)) {}
    int GetItemCount() const override { return static_cast<int>(m_files.size()); }
    std::string GetItemText(int index) const override { return m_files.at(static_cast<size_t>(index)).string(); }

private:
    std::vector<fs::path> m_files;
};

// The parameter is the recovery mode, so each test body runs once in either mode and has to hold
// for both. Where the modes differ, the test asks GetParam().
class SaveRunTest : public ::testing::TestWithParam<int> {
protected:
    // The source and destination folders are kept apart, so a test can list the destination and
    // find only what the save put there. The view starts with that destination typed in; tests
    // that need another overwrite it before saving.
    void SetUp() override
    {
        input = dir / "in";
        output = dir / "out";
        fs::create_directory(input);
        fs::create_directory(output);
        page.m_nRecoveryMode = GetParam();
        view.SetText(id::kDestination, output.string());
    }
    // Tests that set the list pointer themselves leave it aimed at a local list that is gone by
    // now. Clearing it here keeps the next test from inheriting it, also when an ASSERT ended the
    // body early.
    void TearDown() override { TheRecoveryJob().m_pFileListCtrl = nullptr; }

    // Saves a single file: source kind 1 makes the worker take the path from the page state. The
    // lambda replaces the clock, so two calls in one test get the same stamp and compete for the
    // same folder name.
    SaveRunReport SaveOne(const fs::path& source)
    {
        page.m_nSourceKind = 1;
        page.m_strSourcePath = source;
        return SaveWorkerProc(page, view, [] { return kMoment; });
    }

    // Saves several files: source kind 2 makes the worker take its sources from the list the
    // global job points at. The page state's single path is not set here.
    SaveRunReport SaveList(std::vector<fs::path> sources)
    {
        FileList list(std::move(sources));
        TheRecoveryJob().m_pFileListCtrl = &list;
        page.m_nSourceKind = 2;
        const SaveRunReport report = SaveWorkerProc(page, view, [] { return kMoment; });
        // The list lives on this function's stack, so the global pointer has to be reset before
        // returning.
        TheRecoveryJob().m_pFileListCtrl = nullptr;
        return report;
    }

    // What the page must look like after a run, whether it succeeded, failed or was stopped: the
    // flag is down, the running controls are hidden, the save button is back, and exactly one
    // message was shown. The count of one means it fits tests that make a single save.
    void ExpectIdle()
    {
        EXPECT_EQ(ProcessRunningFlag().load(), 0);
        EXPECT_FALSE(view.Shown(id::kProgress));
        EXPECT_FALSE(view.Shown(id::kStatus));
        EXPECT_FALSE(view.Shown(id::kStop));
        EXPECT_TRUE(view.Shown(id::kSave));
        EXPECT_EQ(view.Messages().size(), 1u);
    }

    fixture::TempDir dir;
    fs::path input;
    fs::path output;
    SavePageState page;
    RecordingPageView view;
};

}  // namespace

TEST_P(SaveRunTest, SavesIntoAStampedFolderWithImagesAndText)
{
    view.SetText(id::kDestination, output.string() + "/");   // typed with a trailing separator
    view.SetChecked(id::kImages, true);
    view.SetChecked(id::kText, true);
    const SaveRunReport report = SaveOne(runtest::WriteThreePagesTwoImages(input / "report.pdf"));

    ASSERT_EQ(report.files.size(), 1u);
    const SaveFileResult& file = report.files.front();
    EXPECT_EQ(file.outcome, SaveOutcome::Repaired) << file.reason;
    EXPECT_EQ(file.outputFile, output / StampedFolder("report.pdf") / "report.pdf");
    // Checks the stamp's format without using FormatTimeStamp, which the expected path above
    // relies on.
    EXPECT_TRUE(std::regex_match(file.outputFile.parent_path().filename().string(),
                                 std::regex(kFolderPattern + "REPORT\\.PDF")))
        << file.outputFile;
    EXPECT_EQ(runtest::PageCount(file.outputFile), 3);

    const fs::path folder = file.outputFile.parent_path();
    // The source holds two images, so two PNG files are expected. With the PDF and the text file
    // they make up the 2 + 1 + 1 = 4 names counted further down.
    EXPECT_EQ(runtest::NamesMatching(folder, "img-\\d{4}\\.png").size(), 2u);
    const std::string text = fixture::ReadFile(folder / "report.txt");
    EXPECT_NE(text.find("Page 1"), std::string::npos);
    EXPECT_NE(text.find("Page 3"), std::string::npos);
    // Form feeds part the pages of the text, so 3 pages give 3 - 1 = 2 of them.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 2);

    EXPECT_EQ(view.Messages(), std::vector<std::string>{std::string(kSuccess) + "\n" + file.source.string() +
                                                        ": saved as " + file.outputFile.string() + " (3 pages)"});
    // Nothing but the output and its extras: no part file is left behind.
    EXPECT_EQ(runtest::NamesMatching(folder, ".*").size(), 4u);
    ExpectIdle();

    // Each stage says what it does, and the images take the bar from 0 to
    // the end; the text shows work going on.
    const std::vector<std::string> statuses = view.TextsOf(id::kStatus);
    // Mode 1 may put its scanning and repairing texts ahead of these two, so only the last two are
    // compared. The size check has to come first, because end() - 2 is invalid on a shorter list.
    ASSERT_GE(statuses.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(statuses.end() - 2, statuses.end()),
              (std::vector<std::string>{"Please wait while images are extracting....",
                                        "Please wait while text is extracting...."}));
    const std::vector<std::string> events = view.Events();
    // The search for the text stage starts where the image stage was found. If the image stage is
    // missing, both iterators are end(), so the one ASSERT on textStage covers either stage
    // missing as well as the wrong order.
    const auto images = std::find(events.begin(), events.end(), "text 1013 Please wait while images are extracting....");
    const auto textStage = std::find(images, events.end(), "text 1013 Please wait while text is extracting....");
    ASSERT_NE(textStage, events.end());
    std::vector<std::string> bar;
    // Keeps only the range and position events of control 1027 that fall between the two stages.
    // The repair before them drives the same bar, and its events would otherwise be mixed in.
    std::copy_if(images, textStage, std::back_inserter(bar),
                 [](const std::string& event) { return event.starts_with("pos 1027 ") || event.starts_with("range 1027 "); });
    // Three events are the least that can hold the range, the start at 0 and a separate end at
    // 1000; the check also makes bar[1] valid.
    ASSERT_GE(bar.size(), 3u);
    EXPECT_EQ(bar.front(), "range 1027 0 1000");
    EXPECT_EQ(bar[1], "pos 1027 0");
    EXPECT_EQ(bar.back(), "pos 1027 1000");
    EXPECT_NE(std::find(textStage, events.end(), "range 1027 0 0"), events.end());
}

// Pins the exact order of what the user sees around a run. The events at both edges are the same
// in both modes, so they are compared literally, while the events in between are left open.
TEST_P(SaveRunTest, VisibleStepsComeInTheirOrder)
{
    SaveOne(runtest::WriteThreePagesTwoImages(input / "report.pdf"));
    const std::vector<std::string> steps = view.VisibleSteps();
    // Control 1009 is shown as 1034 is hidden, and the end sequence swaps them back. The repeated
    // "disable 1011" and the second range event belong to the expected order; dropping a repeat in
    // the worker would fail this test.
    const std::vector<std::string> start = {"show 1027",   "show 1013",    "range 1027 0 1000", "show 1009",
                                            "hide 1034",   "disable 1011", "disable 1001",      "disable 1000",
                                            "disable 1012", "disable 1011", "disable 1016",     "range 1027 0 1000"};
    ASSERT_GE(steps.size(), start.size());
    EXPECT_EQ(std::vector<std::string>(steps.begin(), steps.begin() + start.size()), start);
    const std::vector<std::string> end = {"hide 1027",   "hide 1013",   "hide 1009",   "show 1034",
                                          "enable 1011", "enable 1001", "enable 1000", "enable 1012",
                                          "enable 1011", "enable 1016"};
    // One more than the end sequence, because the message is the last step. The controls therefore
    // have to be usable again before the message appears.
    ASSERT_GE(steps.size(), end.size() + 1);
    EXPECT_EQ(std::vector<std::string>(steps.end() - end.size() - 1, steps.end() - 1), end);
    // Only the start of the message is compared, since the rest names paths inside the temporary
    // folder.
    EXPECT_EQ(steps.back().rfind(std::string("message ") + kSuccess + "\n", 0), 0u) << steps.back();
    const std::vector<std::string> statuses =
        GetParam() == 1 ? std::vector<std::string>{"Please wait while pdf file is scanning....",
                                                   "Please wait while pdf file is repairing...."}
                        : std::vector<std::string>{};   // the status line keeps its text
    EXPECT_EQ(view.TextsOf(id::kStatus), statuses);
}

TEST_P(SaveRunTest, BesideTheSourceNeverReadsTheDestination)
{
    view.SetChecked(id::kBesideSource, true);
    // A destination that does not exist makes a save fail, so a repaired file already shows that
    // this one was not used. The count of "get 1016" events at the end goes further and shows that
    // it was not even read.
    view.SetText(id::kDestination, "/no/such/folder");
    const SaveRunReport report = SaveOne(runtest::WriteThreePagesTwoImages(input / "Report.pdf"));
    ASSERT_EQ(report.files.front().outcome, SaveOutcome::Repaired);
    // Going up twice, from the file to its stamped folder and on to that folder's parent, has to
    // arrive at the source's own folder.
    EXPECT_EQ(report.files.front().outputFile.parent_path().parent_path(), input);
    EXPECT_TRUE(fs::is_regular_file(report.files.front().outputFile));
    const std::vector<std::string> events = view.Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "get 1016"), 0);
}

TEST_P(SaveRunTest, SameNamesAtOneMomentGetFoldersOfTheirOwn)
{
    // Two sources named alike with different page counts, saved in one run at
    // one moment: each keeps its own output, and the message names both.
    fs::create_directory(input / "a");
    fs::create_directory(input / "b");
    // The page counts 2 and 5 serve as marks: they show which source ended up in which folder,
    // which the equal file names could not.
    const fs::path a = runtest::WritePages(input / "a" / "report.pdf", 2);
    const fs::path b = runtest::WritePages(input / "b" / "report.pdf", 5);
    const SaveRunReport report = SaveList({a, b});
    ASSERT_EQ(report.files.size(), 2u);
    ASSERT_TRUE(report.Complete()) << view.Messages().front();
    const fs::path first = output / StampedFolder("report.pdf") / "report.pdf";
    // The number follows the whole stamped name, extension included, and counting starts at 2
    // because the folder without a number is the first.
    const fs::path second = output / (StampedFolder("report.pdf") + "(2)") / "report.pdf";
    EXPECT_EQ(report.files[0].outputFile, first);
    EXPECT_EQ(report.files[1].outputFile, second);
    EXPECT_EQ(runtest::PageCount(first), 2);
    EXPECT_EQ(runtest::PageCount(second), 5);
    // A list gets one line per file with an arrow, the page count and the outcome, unlike the
    // "saved as" line of a single save. The lines keep the order of the list.
    EXPECT_EQ(view.Messages(), std::vector<std::string>{std::string(kSuccess) + "\n" + a.string() + " \u2192 " +
                                                        first.string() + ", 2 pages, repaired\n" + b.string() +
                                                        " \u2192 " + second.string() + ", 5 pages, repaired"});

    // A later save of the same name at the same moment takes the next number.
    EXPECT_EQ(SaveOne(a).files.front().outputFile,
              output / (StampedFolder("report.pdf") + "(3)") / "report.pdf");
    // The third save must not have touched the second folder, so its file still has 5 pages.
    EXPECT_EQ(runtest::PageCount(second), 5);
}

// Three workers save five files of the same name plus one that is not a PDF. Unlike a save one at
// a time, the order of finishing is open here, so the test fixes only what may not depend on it:
// the order of the report, the set of folder names and one call for each file.
TEST_P(SaveRunTest, SeveralAtOnceKeepFoldersOfTheirOwnAndTellOfEachFile)
{
    std::vector<fs::path> sources;
    // File i gets i + 1 pages, so the files hold 1 to 5 pages and a result mixed up between
    // workers would show in the page count.
    for (int i = 0; i < 5; ++i) {
        fs::create_directory(input / std::to_string(i));
        sources.push_back(runtest::WritePages(input / std::to_string(i) / "report.pdf", 1 + i));
    }
    sources.push_back(runtest::WriteNotPdf(input / "notes.pdf"));
    FileList list(sources);
    TheRecoveryJob().m_pFileListCtrl = &list;
    page.m_nSourceKind = 2;
    std::vector<fs::path> told;
    // Three files may be under way at once. The callback appends to a plain vector without a lock,
    // so the test relies on the callbacks not running at the same time.
    SaveRunOptions options{3, [&told](const SaveFileResult& file) { told.push_back(file.source); }};
    const SaveRunReport report = SaveWorkerProc(page, view, [] { return kMoment; }, options);

    ASSERT_EQ(report.files.size(), sources.size());
    std::set<fs::path> folders;
    for (size_t i = 0; i < 5; ++i) {
        const SaveFileResult& file = report.files[i];
        // The report follows the order of the list, not the order of finishing. Reading the
        // results by index depends on that.
        EXPECT_EQ(file.source, sources[i]);
        ASSERT_EQ(file.outcome, SaveOutcome::Repaired) << file.reason;
        EXPECT_EQ(file.facts.pages, static_cast<int64_t>(i + 1));
        EXPECT_EQ(runtest::PageCount(file.outputFile), static_cast<int>(i + 1));
        EXPECT_EQ(file.outputFile.filename(), "report.pdf");
        // Which file wins which number depends on timing, so the folders are collected in a set
        // and compared as a whole. Two files sharing a folder would leave fewer than five entries.
        folders.insert(file.outputFile.parent_path());
    }
    EXPECT_EQ(report.files[5].outcome, SaveOutcome::Failed);
    // The same names as one at a time: the stamped folder and its first numbered copies.
    std::set<fs::path> expected = {output / StampedFolder("report.pdf")};
    for (int copy = 2; copy <= 5; ++copy)
        expected.insert(output / (StampedFolder("report.pdf") + "(" + std::to_string(copy) + ")"));
    EXPECT_EQ(folders, expected);
    std::sort(told.begin(), told.end());
    // Sorting waits until here because the loop above needs the sources in their list order. Both
    // sides are sorted since the callback is called in the order of finishing.
    std::sort(sources.begin(), sources.end());
    EXPECT_EQ(told, sources);
    ExpectIdle();
}

TEST_P(SaveRunTest, AStopEndsEveryFileOfAParallelSave)
{
    std::vector<fs::path> sources;
    for (int i = 0; i < 8; ++i)
        sources.push_back(runtest::WritePages(input / ("doc" + std::to_string(i) + ".pdf"), 2));
    FileList list(sources);
    TheRecoveryJob().m_pFileListCtrl = &list;
    page.m_nSourceKind = 2;
    // The stop comes as the first file ends, while the other worker is busy.
    SaveRunOptions options{2, [](const SaveFileResult&) { ProcessRunningFlag().store(0); }};
    // The stop arrives from inside the run, by way of the callback, so this call returns only
    // after both workers have wound down.
    const SaveRunReport report = SaveWorkerProc(page, view, [] { return kMoment; }, options);

    EXPECT_TRUE(report.stopped);
    size_t notStarted = 0;
    // A stop may not be reported as a failure. A file that was finished before the stop took
    // effect counts as repaired, and then it has to be whole, with both pages.
    for (const SaveFileResult& file : report.files) {
        EXPECT_NE(file.outcome, SaveOutcome::Failed) << file.reason;
        if (file.outcome == SaveOutcome::Repaired) {
            EXPECT_EQ(runtest::PageCount(file.outputFile), 2);
        }
        notStarted += file.outcome == SaveOutcome::NotStarted ? 1 : 0;
    }
    // With two workers at most two of the eight files have been started when the first one ends,
    // which leaves at least 8 - 2 = 6 that never start.
    EXPECT_GE(notStarted, 6u);
    // Nothing half-written is left: only folders that hold a finished file.
    for (const auto& entry : fs::recursive_directory_iterator(output)) {
        // An empty folder would be one made for a file that was never finished, and a name with a
        // leading dot would be a hidden leftover of the save's own work.
        if (entry.is_directory())
            EXPECT_FALSE(fs::is_empty(entry.path())) << entry.path();
        else
            EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
    }
    ExpectIdle();
}

// Two kinds of obstacle are set up: a folder with the wanted name and a plain file with the next
// one. A name counts as taken in either case, so the save moves on to "(3)".
TEST_P(SaveRunTest, WhatExistedBeforeTheRunIsNeverReplaced)
{
    // The stamped folder holds a file of the same name, and a plain file has
    // the first numbered name: both stay as they were.
    const fs::path taken = output / StampedFolder("report.pdf");
    fs::create_directory(taken);
    fixture::WriteFile(taken / "report.pdf", "kept");
    fixture::WriteFile(output / (StampedFolder("report.pdf") + "(2)"), "also kept");
    const SaveRunReport report = SaveOne(runtest::WriteThreePagesTwoImages(input / "report.pdf"));

    const fs::path written = output / (StampedFolder("report.pdf") + "(3)") / "report.pdf";
    EXPECT_EQ(report.files.front().outputFile, written);
    EXPECT_EQ(runtest::PageCount(written), 3);
    EXPECT_EQ(fixture::ReadFile(taken / "report.pdf"), "kept");
    // Not even an extra file may appear in the folder that was there before, so its whole listing
    // is compared and not just the one file's content.
    EXPECT_EQ(runtest::NamesMatching(taken, ".*"), std::vector<std::string>{"report.pdf"});
    EXPECT_EQ(fixture::ReadFile(output / (StampedFolder("report.pdf") + "(2)")), "also kept");
    // The message has to name the numbered folder that was really used, not the name the save
    // tried first.
    EXPECT_NE(view.Messages().front().find(": saved as " + written.string()), std::string::npos);
}

// A save killed outright (SIGKILL, in a child) leaves only a hidden folder
// that no finished output resembles; the next save into that destination
// removes it once no process holds it.
TEST_P(SaveRunTest, KilledSaveLeavesOnlyAHiddenFolderThatTheNextSaveRemoves)
{
    const fs::path source = runtest::WriteThreePagesTwoImages(input / "report.pdf");
    view.SetChecked(id::kImages, true);
    // Through this pipe the child tells the parent that its repair is under way, so the kill does
    // not depend on a delay.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Set after the fork, the callback exists only in the child's copy of the view. The
        // parent's own save at the end therefore runs through without it.
        view.onEvent = [&ready](const std::string& event) {
            if (!RepairUnderWay(event))
                return;
            const char under = 'r';
            (void)!write(ready[1], &under, 1);
            // pause() returns once a signal has been handled, so the loop holds the child in the
            // middle of the repair until SIGKILL ends it.
            for (;;)
                pause();
        };
        SaveOne(source);
        // Reached only if the save ended without a repair event. _exit skips destructors, so the
        // child cannot delete the temporary folder it shares with the parent, and it does not go
        // on into the test runner. The pipe closes without a byte, which the parent sees as
        // underWay being false.
        _exit(0);
    }
    // The parent has to close its own writing end; otherwise read() would wait forever if the
    // child ended without writing.
    close(ready[1]);
    char under = 0;
    const bool underWay = read(ready[0], &under, 1) == 1;
    close(ready[0]);
    // The child is killed and waited for before anything is asserted, so a failing ASSERT leaves
    // no process behind.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(underWay);
    EXPECT_TRUE(WIFSIGNALED(status));
    // The hidden folder has to be the only entry: had the stamped folder been made under its final
    // name already, the listing would show it after the kill.
    const std::vector<std::string> left = runtest::NamesMatching(output, ".*");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left.front().starts_with(kSaveFolderPrefix)) << left.front();

    const SaveRunReport report = SaveOne(source);
    EXPECT_EQ(report.files.front().outcome, SaveOutcome::Repaired) << report.files.front().reason;
    // The killed save has used up no name: its successor gets the stamped folder without a number,
    // and the hidden folder is gone from the listing.
    EXPECT_EQ(runtest::NamesMatching(output, ".*"), std::vector<std::string>{StampedFolder("report.pdf")});
    EXPECT_EQ(runtest::NamesMatching(output / StampedFolder("report.pdf"), "img-\\d{4}\\.png").size(), 2u);
    EXPECT_EQ(runtest::PageCount(output / StampedFolder("report.pdf") / "report.pdf"), 3);
}

// The destination itself is missing. The save may not create it on the way, so the parent folder
// has to stay empty and the result carries no output path.
TEST_P(SaveRunTest, FolderThatCannotBeMadeFailsTheFileAndLeavesNothing)
{
    view.SetText(id::kDestination, (output / "missing").string());
    const SaveRunReport report = SaveOne(runtest::WriteThreePagesTwoImages(input / "report.pdf"));
    const SaveFileResult& file = report.files.front();
    EXPECT_EQ(file.outcome, SaveOutcome::Failed);
    EXPECT_TRUE(file.outputFile.empty());
    EXPECT_NE(file.reason.find("could not be created"), std::string::npos) << file.reason;
    EXPECT_TRUE(runtest::NamesMatching(output, ".*").empty());
    ExpectIdle();
}

TEST_P(SaveRunTest, StoppedFileIsReportedAsStopped)
{
    view.onEvent = [](const std::string& event) {
        // Clearing the running flag is the request to stop. It comes from within the save's own
        // event, so the repair has begun but cannot have been reported as finished.
        if (RepairUnderWay(event))
            ProcessRunningFlag().store(0);
    };
    const fs::path source = runtest::WriteThreePagesTwoImages(input / "report.pdf");
    const SaveRunReport report = SaveOne(source);
    EXPECT_EQ(report.files.front().outcome, SaveOutcome::Stopped);
    EXPECT_TRUE(report.stopped);
    ASSERT_EQ(view.Messages().size(), 1u);
    // The whole text is compared: the headline speaks of a stop, not of an incomplete recovery,
    // and the file's line gives "stopped" as its reason.
    EXPECT_EQ(view.Messages().front(), "The recovery was stopped.\n" + source.string() + ": not repaired: stopped");
    EXPECT_TRUE(report.files.front().outputFile.empty());
    // Neither the part file nor the folder made for it is left.
    EXPECT_TRUE(runtest::NamesMatching(output, ".*").empty());
    ExpectIdle();
}

TEST_P(SaveRunTest, FailedFileIsReportedWithItsReason)
{
    const SaveRunReport report = SaveOne(runtest::WriteNotPdf(input / "minutes.pdf"));
    const SaveFileResult& file = report.files.front();
    EXPECT_EQ(file.outcome, SaveOutcome::Failed);
    // An empty reason would let the search in the message below succeed without telling anything,
    // so this is checked first.
    EXPECT_FALSE(file.reason.empty());
    ASSERT_EQ(view.Messages().size(), 1u);
    EXPECT_NE(view.Messages().front().find("minutes.pdf: not repaired: " + file.reason), std::string::npos);
    ExpectIdle();
}

// The file that is not a PDF stands in the middle, so the third file shows that the run goes on
// after a failure and not merely that it survives one at the end.
TEST_P(SaveRunTest, ListGoesOnPastAFileThatIsNotAPdf)
{
    const std::vector<fs::path> sources = {runtest::WriteThreePagesTwoImages(input / "a.pdf"),
                                           runtest::WriteNotPdf(input / "b.pdf"),
                                           runtest::WriteThreePagesTwoImages(input / "c.pdf")};
    const SaveRunReport report = SaveList(sources);
    ASSERT_EQ(report.files.size(), 3u);
    EXPECT_EQ(report.files[0].outcome, SaveOutcome::Repaired);
    EXPECT_EQ(report.files[1].outcome, SaveOutcome::Failed);
    EXPECT_EQ(report.files[2].outcome, SaveOutcome::Repaired);
    EXPECT_TRUE(fs::is_regular_file(report.files[2].outputFile));

    const std::string message = view.Messages().front();
    // Two of the three files were repaired, and the headline gives both numbers. The outcome of
    // each file follows on a line of its own.
    EXPECT_EQ(message.rfind("The recovery did not complete. Repaired 2 of 3 PDF files.\n", 0), 0u) << message;
    EXPECT_NE(message.find(sources[1].string() + " \u2192 nothing written, not repaired"), std::string::npos);
    EXPECT_NE(message.find(sources[0].string() + " \u2192 " + report.files[0].outputFile.string() + ", "),
              std::string::npos);

    // The second bar runs over the list; the text line names each file in turn.
    EXPECT_EQ(view.TextsOf(id::kCurrentFile),
              (std::vector<std::string>{sources[0].string(), sources[1].string(), sources[2].string()}));
    // The bar of the list reaches 3 although only two files were repaired, since it counts files
    // dealt with, failed ones included.
    const std::vector<std::string> events = view.Events();
    EXPECT_NE(std::find(events.begin(), events.end(), "range 1014 0 3"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "pos 1014 3"), events.end());
    EXPECT_FALSE(view.Shown(id::kListProgress));
    EXPECT_FALSE(view.Shown(id::kCurrentFile));
    ExpectIdle();
}

TEST_P(SaveRunTest, UnreadableSourceIsReportedAndAStopEndsTheList)
{
    const std::vector<fs::path> sources = {input / "missing.pdf", runtest::WriteThreePagesTwoImages(input / "a.pdf"),
                                           runtest::WriteThreePagesTwoImages(input / "c.pdf")};
    // The missing file fails before a repair starts, so the first repair event belongs to the
    // second file. That gives the three outcomes below: failed, stopped, not started.
    view.onEvent = [](const std::string& event) {
        if (RepairUnderWay(event))
            ProcessRunningFlag().store(0);
    };
    const SaveRunReport report = SaveList(sources);
    ASSERT_EQ(report.files.size(), 3u);
    EXPECT_EQ(report.files[0].outcome, SaveOutcome::Failed);
    EXPECT_EQ(report.files[0].reason, "the file does not exist");
    EXPECT_EQ(report.files[1].outcome, SaveOutcome::Stopped);
    EXPECT_EQ(report.files[2].outcome, SaveOutcome::NotStarted);
    // The third file is never named, because the stop ends the list before its turn comes.
    EXPECT_EQ(view.TextsOf(id::kCurrentFile), (std::vector<std::string>{sources[0].string(), sources[1].string()}));
    EXPECT_EQ(view.Messages().front().rfind("The recovery was stopped.", 0), 0u);
    ExpectIdle();
}

TEST_P(SaveRunTest, ExceptionDuringARepairFailsOnlyThatFile)
{
    bool thrown = false;
    // The flag is captured by reference and makes the callback throw once only; without it the
    // second file's repair would throw as well. The exception passes out of the view into the
    // worker, which has to turn it into a failure of that one file and still restore the page.
    view.onEvent = [&thrown](const std::string& event) {
        if (!thrown && RepairUnderWay(event)) {
            thrown = true;
            throw std::runtime_error("the display went away");
        }
    };
    const SaveRunReport report = SaveList({runtest::WriteThreePagesTwoImages(input / "a.pdf"),
                                           runtest::WriteThreePagesTwoImages(input / "b.pdf")});
    ASSERT_TRUE(thrown);
    ASSERT_EQ(report.files.size(), 2u);
    EXPECT_EQ(report.files[0].outcome, SaveOutcome::Failed);
    EXPECT_EQ(report.files[1].outcome, SaveOutcome::Repaired);
    ExpectIdle();
}

// Runs the suite for modes 1 and 2. The lambda supplies the last part of the test names, so a
// failure reads "Standard" or "Advanced" instead of an index.
INSTANTIATE_TEST_SUITE_P(Modes, SaveRunTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 1 ? "Standard" : "Advanced";
                         });
