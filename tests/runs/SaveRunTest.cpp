#include "jobs/ControlIds.h"
#include "runstate/RecoveryJob.h"
#include "jobs/SaveRun.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/runs/RecordingPageView.h"
#include "tests/runs/RunTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;
namespace id = SaveControl;

namespace {

constexpr const char* kSuccess = "Recovery for selected PDF file has been completed successfully.";
const std::string kFolderPattern = "[A-Z]{3}-\\d{2}-\\d{4}\\(\\d{2}-\\d{2}-\\d{2}-(AM|PM)\\)";

// The first moment of a repair that both engines show: a progress message,
// or the status line announcing the repair.
bool RepairUnderWay(const std::string& event)
{
    return event.rfind("progress ", 0) == 0 || event == "text 1013 Please wait while pdf file is repairing....";
}

class FileList : public FileListSource {
public:
    explicit FileList(std::vector<fs::path> files) : m_files(std::move(files)) {}
    int GetItemCount() const override { return static_cast<int>(m_files.size()); }
    std::string GetItemText(int index) const override { return m_files.at(static_cast<size_t>(index)).string(); }

private:
    std::vector<fs::path> m_files;
};

class SaveRunTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        input = dir / "in";
        output = dir / "out";
        fs::create_directory(input);
        fs::create_directory(output);
        page.m_nRecoveryMode = GetParam();
        view.SetText(id::kDestination, output.string());
    }
    void TearDown() override { TheRecoveryJob().m_pFileListCtrl = nullptr; }

    SaveRunReport SaveOne(const fs::path& source)
    {
        page.m_nSourceKind = 1;
        page.m_strSourcePath = source;
        return SaveWorkerProc(page, view);
    }

    SaveRunReport SaveList(std::vector<fs::path> sources)
    {
        FileList list(std::move(sources));
        TheRecoveryJob().m_pFileListCtrl = &list;
        page.m_nSourceKind = 2;
        const SaveRunReport report = SaveWorkerProc(page, view);
        TheRecoveryJob().m_pFileListCtrl = nullptr;
        return report;
    }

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
    EXPECT_EQ(file.outputFile.filename(), "report.pdf");
    EXPECT_EQ(file.outputFile.parent_path().parent_path(), output);
    EXPECT_EQ(file.outputFile.string().find("//"), std::string::npos);
    EXPECT_TRUE(std::regex_match(file.outputFile.parent_path().filename().string(),
                                 std::regex(kFolderPattern + "REPORT\\.PDF")))
        << file.outputFile;
    EXPECT_EQ(runtest::PageCount(file.outputFile), 3);

    const fs::path folder = file.outputFile.parent_path();
    EXPECT_EQ(runtest::NamesMatching(folder, "img-\\d{4}\\.png").size(), 2u);
    const std::string text = fixture::ReadFile(folder / "report.txt");
    EXPECT_NE(text.find("Page 1"), std::string::npos);
    EXPECT_NE(text.find("Page 3"), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 2);

    EXPECT_EQ(view.Messages(), std::vector<std::string>{kSuccess});
    ExpectIdle();
}

TEST_P(SaveRunTest, VisibleStepsComeInTheirOrder)
{
    SaveOne(runtest::WriteThreePagesTwoImages(input / "report.pdf"));
    const std::vector<std::string> steps = view.VisibleSteps();
    const std::vector<std::string> start = {"show 1027",   "show 1013",    "range 1027 0 1000", "show 1009",
                                            "hide 1034",   "disable 1011", "disable 1001",      "disable 1000",
                                            "disable 1012", "disable 1011", "disable 1016",     "range 1027 0 1000"};
    ASSERT_GE(steps.size(), start.size());
    EXPECT_EQ(std::vector<std::string>(steps.begin(), steps.begin() + start.size()), start);
    const std::vector<std::string> end = {"hide 1027",   "hide 1013",   "hide 1009",   "show 1034",
                                          "enable 1011", "enable 1001", "enable 1000", "enable 1012",
                                          "enable 1011", "enable 1016", std::string("message ") + kSuccess};
    EXPECT_EQ(std::vector<std::string>(steps.end() - end.size(), steps.end()), end);
    const std::vector<std::string> statuses =
        GetParam() == 1 ? std::vector<std::string>{"Please wait while pdf file is scanning....",
                                                   "Please wait while pdf file is repairing...."}
                        : std::vector<std::string>{};   // the status line keeps its text
    EXPECT_EQ(view.TextsOf(id::kStatus), statuses);
}

TEST_P(SaveRunTest, BesideTheSourceNeverReadsTheDestination)
{
    view.SetChecked(id::kBesideSource, true);
    view.SetText(id::kDestination, "/no/such/folder");
    const SaveRunReport report = SaveOne(runtest::WriteThreePagesTwoImages(input / "Report.pdf"));
    ASSERT_EQ(report.files.front().outcome, SaveOutcome::Repaired);
    EXPECT_EQ(report.files.front().outputFile.parent_path().parent_path(), input);
    EXPECT_TRUE(fs::is_regular_file(report.files.front().outputFile));
    const std::vector<std::string> events = view.Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "get 1016"), 0);
}

TEST_P(SaveRunTest, TwoSavesWithinOneSecondShareTheFolder)
{
    const fs::path source = runtest::WriteThreePagesTwoImages(input / "report.pdf");
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Start just after a second begins, so both saves fall into it.
        const auto now = std::chrono::system_clock::now();
        std::this_thread::sleep_until(std::chrono::ceil<std::chrono::seconds>(now) + std::chrono::milliseconds(5));
        const SaveRunReport first = SaveOne(source);
        const SaveRunReport second = SaveOne(source);
        if (first.files.front().outputFile != second.files.front().outputFile)
            continue;
        EXPECT_EQ(second.files.front().outcome, SaveOutcome::Repaired);
        EXPECT_EQ(runtest::NamesMatching(output, kFolderPattern + ".*").size(), 1u);
        EXPECT_TRUE(fs::is_regular_file(second.files.front().outputFile));
        return;
    }
    GTEST_SKIP() << "the saves never fell into one second";
}

TEST_P(SaveRunTest, StoppedFileIsReportedAsStopped)
{
    view.onEvent = [](const std::string& event) {
        if (RepairUnderWay(event))
            ProcessRunningFlag().store(0);
    };
    const fs::path source = runtest::WriteThreePagesTwoImages(input / "report.pdf");
    const SaveRunReport report = SaveOne(source);
    EXPECT_EQ(report.files.front().outcome, SaveOutcome::Stopped);
    EXPECT_TRUE(report.stopped);
    ASSERT_EQ(view.Messages().size(), 1u);
    EXPECT_EQ(view.Messages().front(), "The recovery was stopped.\n" + source.string() + ": not repaired: stopped");
    ExpectIdle();
}

TEST_P(SaveRunTest, FailedFileIsReportedWithItsReason)
{
    const SaveRunReport report = SaveOne(runtest::WriteNotPdf(input / "minutes.pdf"));
    const SaveFileResult& file = report.files.front();
    EXPECT_EQ(file.outcome, SaveOutcome::Failed);
    EXPECT_FALSE(file.reason.empty());
    ASSERT_EQ(view.Messages().size(), 1u);
    EXPECT_NE(view.Messages().front().find("minutes.pdf: not repaired: " + file.reason), std::string::npos);
    ExpectIdle();
}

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
    EXPECT_EQ(message.rfind("The recovery did not complete. Repaired 2 of 3 PDF files.\n", 0), 0u) << message;
    EXPECT_NE(message.find(sources[1].string() + ": not repaired"), std::string::npos);
    EXPECT_EQ(message.find(sources[0].string() + ":"), std::string::npos);

    // The second bar runs over the list; the text line names each file in turn.
    EXPECT_EQ(view.TextsOf(id::kCurrentFile),
              (std::vector<std::string>{sources[0].string(), sources[1].string(), sources[2].string()}));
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
    EXPECT_EQ(view.TextsOf(id::kCurrentFile), (std::vector<std::string>{sources[0].string(), sources[1].string()}));
    EXPECT_EQ(view.Messages().front().rfind("The recovery was stopped.", 0), 0u);
    ExpectIdle();
}

TEST_P(SaveRunTest, ExceptionDuringARepairFailsOnlyThatFile)
{
    bool thrown = false;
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

INSTANTIATE_TEST_SUITE_P(Modes, SaveRunTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 1 ? "Standard" : "Advanced";
                         });
