// The source is deleted, cut short or rewritten while a save run reads it:
// the run ends with a clear outcome for the file, and any file it calls
// repaired opens. A source changed after the engine mapped it fails with
// the reason that says so (never SIGBUS, never a file of two sources'
// bytes); a deleted source is still the file the engine holds open.
#include "jobs/ControlIds.h"
#include "runstate/RecoveryJob.h"
#include "jobs/SaveRun.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/reliability/Watchdog.h"
#include "tests/runs/RecordingPageView.h"
#include "tests/runs/RunTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace fs = std::filesystem;

namespace {

enum class Change { Delete, Truncate, Rewrite };

struct SourceChange {
    const char* name;
    int mode;
    std::string trigger;   // the event after which the source changes
    Change change;
    bool failsAsChanged;   // the engine had mapped the source when it changed
};

// The same size, one byte other, and a modification time that differs
// whatever the file system's clock granularity.
void RewriteInPlace(const fs::path& source)
{
    const auto modified = fs::last_write_time(source);
    std::string bytes = fixture::ReadFile(source);
    bytes[bytes.size() / 2] ^= 1;
    fixture::WriteFile(source, bytes);
    fs::last_write_time(source, modified + std::chrono::seconds(2));
}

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
        else if (param.change == Change::Truncate)
            fs::resize_file(source, 700);
        else
            RewriteInPlace(source);
    };

    SaveRunReport report;
    reliability::WithinSeconds(60, param.name, [&] { report = SaveWorkerProc(page, view); });
    ASSERT_TRUE(changed);
    ASSERT_EQ(report.files.size(), 1u);
    const SaveFileResult& file = report.files.front();
    if (param.failsAsChanged) {
        EXPECT_EQ(file.outcome, SaveOutcome::Failed);
        EXPECT_EQ(file.reason, kSourceChangedReason);
    } else if (file.outcome == SaveOutcome::Repaired) {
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
    ::testing::Values(SourceChange{"StandardDeletedBeforeTheScan", 1, kScanning, Change::Delete, false},
                      SourceChange{"StandardCutBeforeTheScan", 1, kScanning, Change::Truncate, false},
                      SourceChange{"StandardDeletedBeforeTheWrite", 1, kRepairing, Change::Delete, false},
                      SourceChange{"StandardCutBeforeTheWrite", 1, kRepairing, Change::Truncate, true},
                      SourceChange{"StandardRewrittenBeforeTheWrite", 1, kRepairing, Change::Rewrite, true},
                      SourceChange{"AdvancedDeletedWhileLoading", 2, "progress ", Change::Delete, false},
                      SourceChange{"AdvancedCutWhileLoading", 2, "progress ", Change::Truncate, true},
                      SourceChange{"AdvancedRewrittenWhileLoading", 2, "progress ", Change::Rewrite, true}),
    [](const ::testing::TestParamInfo<SourceChange>& info) { return info.param.name; });
