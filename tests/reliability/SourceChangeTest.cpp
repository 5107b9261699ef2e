// The source is deleted or cut short while a save run reads it: the run
// ends with a clear outcome for the file, and any file it calls repaired
// opens.
#include "jobs/ControlIds.h"
#include "runstate/RecoveryJob.h"
#include "jobs/SaveRun.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/reliability/Watchdog.h"
#include "tests/runs/RecordingPageView.h"
#include "tests/runs/RunTestSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

enum class Change { Delete, Truncate };

struct SourceChange {
    const char* name;
    int mode;
    std::string trigger;   // the event after which the source changes
    Change change;
};

class SourceChangeTest : public ::testing::TestWithParam<SourceChange> {};

}  // namespace

TEST_P(SourceChangeTest, RunEndsWithAClearOutcome)
{
    const SourceChange& param = GetParam();
    fixture::TempDir dir;
    fs::create_directory(dir / "out");
    const fs::path source = runtest::WriteThreePagesTwoImages(dir / "report.pdf");
    SavePageState page;
    page.m_nRecoveryMode = param.mode;
    page.m_nSourceKind = 1;
    page.m_strSourcePath = source;
    RecordingPageView view;
    view.SetText(SaveControl::kDestination, (dir / "out").string());
    view.SetChecked(SaveControl::kImages, true);
    bool changed = false;
    view.onEvent = [&](const std::string& event) {
        if (changed || event.rfind(param.trigger, 0) != 0)
            return;
        changed = true;
        if (param.change == Change::Delete)
            fs::remove(source);
        else
            fs::resize_file(source, 700);
    };

    SaveRunReport report;
    reliability::WithinSeconds(60, param.name, [&] { report = SaveWorkerProc(page, view); });
    ASSERT_TRUE(changed);
    ASSERT_EQ(report.files.size(), 1u);
    const SaveFileResult& file = report.files.front();
    if (file.outcome == SaveOutcome::Repaired) {
        EXPECT_GE(runtest::PageCount(file.outputFile), 1);
    } else {
        EXPECT_EQ(file.outcome, SaveOutcome::Failed);
        EXPECT_FALSE(file.reason.empty());
    }
    EXPECT_EQ(ProcessRunningFlag().load(), 0);
    EXPECT_EQ(view.Messages().size(), 1u);
}

const char* kScanning = "text 1013 Please wait while pdf file is scanning....";
const char* kRepairing = "text 1013 Please wait while pdf file is repairing....";

INSTANTIATE_TEST_SUITE_P(
    Changes, SourceChangeTest,
    ::testing::Values(SourceChange{"StandardDeletedBeforeTheScan", 1, kScanning, Change::Delete},
                      SourceChange{"StandardCutBeforeTheScan", 1, kScanning, Change::Truncate},
                      SourceChange{"StandardDeletedBeforeTheWrite", 1, kRepairing, Change::Delete},
                      SourceChange{"StandardCutBeforeTheWrite", 1, kRepairing, Change::Truncate},
                      SourceChange{"AdvancedDeletedWhileLoading", 2, "progress ", Change::Delete},
                      SourceChange{"AdvancedCutWhileLoading", 2, "progress ", Change::Truncate}),
    [](const ::testing::TestParamInfo<SourceChange>& info) { return info.param.name; });
