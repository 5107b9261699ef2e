// A stop requested at each stage of the preview and the save run: the run
// ends on its worker thread, leaves the page idle and keeps what the stage
// before it produced, nothing more.
#include "jobs/ControlIds.h"
#include "jobs/PreviewRun.h"
#include "runstate/RecoveryJob.h"
#include "jobs/SaveRun.h"
#include "runstate/WorkerThread.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/reliability/Watchdog.h"
#include "tests/runs/RecordingPageView.h"
#include "tests/runs/RunTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace fs = std::filesystem;

namespace {

// The stop is requested when the view records the occurrence-th event that
// matches trigger: the whole event, or its start when trigger ends in a blank.
struct StopPoint {
    const char* stage;
    int mode;
    // Must not be empty, since Matches reads its last character.
    std::string trigger;
    // Counted from 1. Matches before this one let the run go on, which is how one trigger can
    // reach the second file or the fourth thumbnail.
    int occurrence;
};

// The trailing blank picks the kind of match: "insert " accepts every event that starts with it,
// while "image" accepts only an event that is exactly "image".
bool Matches(const std::string& event, const std::string& trigger)
{
    return event == trigger || (trigger.back() == ' ' && event.rfind(trigger, 0) == 0);
}

// Call this before the worker starts and after the view is set up, so that no event recorded by
// the setup is counted. The callback keeps its own copy of the point but only a reference to the
// counter, so the counter has to outlive the run.
void StopAt(RecordingPageView& view, const StopPoint& point, std::atomic<int>& seen)
{
    view.onEvent = [&seen, point](const std::string& event) {
        // The count goes up only on a match, and goes on rising after the stop. A run that repeats
        // the stage after being stopped therefore ends with more than the expected count, and
        // fails the tests' check on it.
        if (Matches(event, point.trigger) && ++seen == point.occurrence)
            ProcessRunningFlag().store(0);
    };
}

// Runs the work on a worker thread, as the pages do, and waits for it.
void OnWorker(const std::string& label, std::function<void()> work)
{
    // The wait is inside the time limit, so a run that ignores the stop counts as too slow.
    // Waiting here also lets the work refer to the caller's locals and lets the caller read the
    // results afterwards.
    reliability::WithinSeconds(60, label, [&] {
        StartWorkerThread(std::move(work));
        WaitForWorkerThreads();
    });
}

// Serves as the watchdog's label and as the parameter's test name, so mode and stage together must
// be unique within a suite and hold only letters, digits and underscores: mode 2 with "Repair"
// gives "Advanced_Repair".
std::string Name(const StopPoint& point)
{
    return std::string(point.mode == 1 ? "Standard" : "Advanced") + "_" + point.stage;
}

// ---- Preview: three pages and two images give five thumbnails in full.

struct PreviewStop {
    StopPoint point;
    size_t thumbnails;   // thumbnails made before the stop took effect
    size_t items;        // list items inserted
};

class PreviewStopTest : public ::testing::TestWithParam<PreviewStop> {};

TEST_P(PreviewStopTest, EndsIdleWithWhatWasMadeBeforeTheStop)
{
    const PreviewStop& expected = GetParam();
    fixture::TempDir dir;
    const fs::path scratch = dir / "scratch";
    fs::create_directory(scratch);
    PreviewPageState page;
    page.m_nRecoveryMode = expected.point.mode;
    page.m_strSourcePath = runtest::WriteThreePagesTwoImages(dir / "report.pdf");
    page.m_strScratchFolder = scratch.string() + "/";
    RecordingPageView view;
    std::atomic<int> seen{0};
    StopAt(view, expected.point, seen);

    // Raised before the worker starts: set any later, it could overwrite a stop already requested.
    ProcessRunningFlag().store(1);
    OnWorker(Name(expected.point), [&] { PreviewWorkerProc(page, view); });
    // Has to end the test on failure: the search below relies on the matching event being there,
    // as stop + 1 would otherwise step past the end.
    ASSERT_EQ(seen.load(), expected.point.occurrence) << "the stage was never reached";

    EXPECT_EQ(view.Images().size(), expected.thumbnails);
    EXPECT_EQ(view.ItemTexts().size(), expected.items);
    // No fallback after a stop: after the status shown when it came, only the
    // line that says the preview was stopped.
    const std::vector<std::string> events = view.Events();
    int matched = 0;
    // Finds the event that set off the stop by counting matches just as StopAt does. The counter
    // is captured by reference, so it holds even if the algorithm copies the predicate.
    const auto stop = std::find_if(events.begin(), events.end(), [&](const std::string& e) {
        return Matches(e, expected.point.trigger) && ++matched == expected.point.occurrence;
    });
    EXPECT_EQ(std::count_if(stop + 1, events.end(),
                            [](const std::string& e) {
                                return e.rfind("text 1011 ", 0) == 0 && e.rfind("text 1011 Stopped ", 0) != 0;
                            }),
              0);
    EXPECT_EQ(view.Text(PreviewControl::kStatus).rfind("Stopped ", 0), 0u);
    EXPECT_EQ(ProcessRunningFlag().load(), 0);
    EXPECT_FALSE(view.Shown(PreviewControl::kStop));
    EXPECT_FALSE(view.Shown(PreviewControl::kProgress));
    EXPECT_TRUE(view.Shown(PreviewControl::kNext));
    // The count is expected only when something was listed: hidden after a stop in the scan, shown
    // after one at the first image.
    EXPECT_EQ(view.Shown(PreviewControl::kCount), expected.items > 0);
    EXPECT_FALSE(fs::exists(scratch / "tmp.png"));
}

// Compared whole, because they don't end in a blank. A change to the wording shows up as a stage
// never reached.
const char* kPreviewScan = "text 1011 Please wait while scanning....";
const char* kPreviewRepair = "text 1011 Please wait while pdf file is repairing....";

// Both numbers agree in each row: a thumbnail whose event brings the stop still gets its list
// item. A stop at the fourth "image" thus leaves four of each, out of the five a full preview
// makes.
INSTANTIATE_TEST_SUITE_P(
    Stages, PreviewStopTest,
    ::testing::Values(PreviewStop{{"Scan", 1, kPreviewScan, 1}, 0, 0},
                      PreviewStop{{"Repair", 1, kPreviewRepair, 1}, 0, 0},
                      PreviewStop{{"Repair", 2, kPreviewRepair, 1}, 0, 0},
                      PreviewStop{{"EngineProgress", 2, "progress ", 1}, 0, 0},
                      PreviewStop{{"Rendering", 1, "image", 1}, 1, 1},
                      PreviewStop{{"Rendering", 2, "image", 1}, 1, 1},
                      PreviewStop{{"Images", 1, "image", 4}, 4, 4},
                      PreviewStop{{"Images", 2, "image", 4}, 4, 4},
                      PreviewStop{{"Listing", 1, "insert ", 2}, 2, 2},
                      PreviewStop{{"Listing", 2, "insert ", 1}, 1, 1}),
    [](const ::testing::TestParamInfo<PreviewStop>& info) { return Name(info.param.point); });

// ---- Save: one file with images and text asked for, or a list of three.

struct SaveStop {
    StopPoint point;
    // One for each file in the report, in list order. More than one also makes the test run from
    // the list instead of a single path.
    std::vector<SaveOutcome> outcomes;
    size_t leftOut;      // extras of the first file reported as not saved
};

class SaveStopTest : public ::testing::TestWithParam<SaveStop> {};

class ThreeFiles : public FileListSource {
public:
    explicit ThreeFiles(std::vector<fs::path> files) : m_files(std::move(files)) {}
    int GetItemCount() const override { return static_cast<int>(m_files.size()); }
    // An index out of range throws, a negative one too, since the cast turns it into a huge
    // number.
    std::string GetItemText(int index) const override { return m_files.at(static_cast<size_t>(index)).string(); }

private:
    std::vector<fs::path> m_files;
};

TEST_P(SaveStopTest, EndsIdleAndReportsTheStop)
{
    const SaveStop& expected = GetParam();
    fixture::TempDir dir;
    fs::create_directory(dir / "out");
    std::vector<fs::path> sources;
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"})
        sources.push_back(runtest::WriteThreePagesTwoImages(dir / name));
    ThreeFiles list(sources);

    SavePageState page;
    page.m_nRecoveryMode = expected.point.mode;
    page.m_nSourceKind = expected.outcomes.size() > 1 ? 2 : 1;
    page.m_strSourcePath = sources.front();
    // The job holds a plain pointer to a local of this test, so it is cleared right after the run,
    // ahead of the first ASSERT that could leave the function early.
    TheRecoveryJob().m_pFileListCtrl = &list;
    RecordingPageView view;
    view.SetText(SaveControl::kDestination, (dir / "out").string());
    view.SetChecked(SaveControl::kImages, true);
    view.SetChecked(SaveControl::kText, true);
    std::atomic<int> seen{0};
    StopAt(view, expected.point, seen);

    SaveRunReport report;
    OnWorker(Name(expected.point), [&] { report = SaveWorkerProc(page, view); });
    TheRecoveryJob().m_pFileListCtrl = nullptr;
    ASSERT_EQ(seen.load(), expected.point.occurrence) << "the stage was never reached";

    // Ends the test on a mismatch, as the lines below index the report and take its first file.
    ASSERT_EQ(report.files.size(), expected.outcomes.size());
    for (size_t i = 0; i < expected.outcomes.size(); ++i)
        EXPECT_EQ(report.files[i].outcome, expected.outcomes[i]) << i;
    EXPECT_EQ(report.files.front().leftOut.size(), expected.leftOut);
    EXPECT_TRUE(report.stopped);
    // A stop during the extras must not cost the repaired file: it stays, with all three pages.
    if (report.files.front().outcome == SaveOutcome::Repaired) {
        EXPECT_EQ(runtest::PageCount(report.files.front().outputFile), 3);
    }
    EXPECT_EQ(ProcessRunningFlag().load(), 0);
    EXPECT_FALSE(view.Shown(SaveControl::kStop));
    EXPECT_TRUE(view.Shown(SaveControl::kSave));
    ASSERT_EQ(view.Messages().size(), 1u);
    EXPECT_EQ(view.Messages().front().rfind("The recovery was stopped.", 0), 0u) << view.Messages().front();
}

const char* kSaveScan = "text 1013 Please wait while pdf file is scanning....";
const char* kSaveRepair = "text 1013 Please wait while pdf file is repairing....";
const std::vector<SaveOutcome> kOneStopped = {SaveOutcome::Stopped};
const std::vector<SaveOutcome> kOneRepaired = {SaveOutcome::Repaired};
// The stop comes in the second file: the first keeps its result, and the third is still reported,
// as not started.
const std::vector<SaveOutcome> kSecondOfThree = {SaveOutcome::Repaired, SaveOutcome::Stopped, SaveOutcome::NotStarted};

// The last number follows how far the extras got: a stop at "checked 1000" leaves out both images
// and text (2), one at "checked 1001" leaves out one (1). In the list rows the first file was
// already finished, so nothing of it is left out.
INSTANTIATE_TEST_SUITE_P(
    Stages, SaveStopTest,
    ::testing::Values(SaveStop{{"Scan", 1, kSaveScan, 1}, kOneStopped, 0},
                      SaveStop{{"Repair", 1, kSaveRepair, 1}, kOneStopped, 0},
                      SaveStop{{"Repair", 2, "progress ", 1}, kOneStopped, 0},
                      SaveStop{{"Images", 1, "checked 1000", 1}, kOneRepaired, 2},
                      SaveStop{{"Images", 2, "checked 1000", 1}, kOneRepaired, 2},
                      SaveStop{{"Text", 1, "checked 1001", 1}, kOneRepaired, 1},
                      SaveStop{{"SecondFile", 1, "text 1015 ", 2}, kSecondOfThree, 0},
                      SaveStop{{"SecondFile", 2, "text 1015 ", 2}, kSecondOfThree, 0}),
    [](const ::testing::TestParamInfo<SaveStop>& info) { return Name(info.param.point); });

}  // namespace
