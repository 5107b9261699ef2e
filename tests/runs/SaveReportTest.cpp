#include "jobs/ControlIds.h"
#include "jobs/SaveRun.h"
#include "tests/runs/RecordingPageView.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace id = SaveControl;

namespace {

SaveFileResult File(const std::string& source, SaveOutcome outcome, const std::string& reason = {},
                    std::vector<std::string> leftOut = {})
{
    const std::string output = outcome == SaveOutcome::Repaired ? "/out" + source : std::string();
    return SaveFileResult{source, output, outcome, reason, std::move(leftOut)};
}

}  // namespace

TEST(CompletionMessage, SuccessTextOnlyWhenEverythingWasSaved)
{
    SaveRunReport report;
    report.files = {File("/in/a.pdf", SaveOutcome::Repaired), File("/in/b.pdf", SaveOutcome::Repaired)};
    EXPECT_EQ(CompletionMessage(report),
              "Recovery for selected PDF file has been completed successfully.\n"
              "/in/a.pdf: saved as /out/in/a.pdf\n"
              "/in/b.pdf: saved as /out/in/b.pdf");

    report.files[1].leftOut = {"1 of 2 images could not be extracted", "stopped before the text was extracted"};
    EXPECT_EQ(CompletionMessage(report),
              "The recovery did not complete. Repaired 2 of 2 PDF files.\n"
              "/in/a.pdf: saved as /out/in/a.pdf\n"
              "/in/b.pdf: saved as /out/in/b.pdf, but 1 of 2 images could not be extracted; "
              "stopped before the text was extracted");
    EXPECT_TRUE(report.EveryFileRepaired());
    EXPECT_FALSE(report.Complete());
}

TEST(CompletionMessage, NamesEveryFileThatWasNotRepaired)
{
    SaveRunReport report;
    report.stopped = true;
    report.files = {File("/in/a.pdf", SaveOutcome::Failed, "the file does not exist"),
                    File("/in/b.pdf", SaveOutcome::Repaired), File("/in/c.pdf", SaveOutcome::Stopped),
                    File("/in/d.pdf", SaveOutcome::NotStarted)};
    EXPECT_EQ(CompletionMessage(report),
              "The recovery was stopped. Repaired 1 of 4 PDF files.\n"
              "/in/a.pdf: not repaired: the file does not exist\n"
              "/in/b.pdf: saved as /out/in/b.pdf\n"
              "/in/c.pdf: not repaired: stopped\n"
              "/in/d.pdf: not started");

    SaveRunReport single;
    single.files = {File("/in/a.pdf", SaveOutcome::Failed, "no PDF objects were found in it")};
    EXPECT_EQ(CompletionMessage(single),
              "The recovery did not complete.\n/in/a.pdf: not repaired: no PDF objects were found in it");
    EXPECT_FALSE(single.EveryFileRepaired());

    EXPECT_EQ(CompletionMessage(SaveRunReport{}), "There was no PDF file to repair.");
}

TEST(CompletionMessage, LongListCountsTheFilesSavedWholeBeyondTwenty)
{
    // Every problem stays listed however long the list; whole saves are counted.
    SaveRunReport report;
    for (int i = 0; i < 30; ++i)
        report.files.push_back(File("/in/" + std::to_string(i) + ".pdf", SaveOutcome::Repaired));
    report.files.push_back(File("/in/last.pdf", SaveOutcome::Failed, "the file does not exist"));
    const std::string message = CompletionMessage(report);
    EXPECT_NE(message.find("\n/in/19.pdf: saved as /out/in/19.pdf\n"), std::string::npos) << message;
    EXPECT_EQ(message.find("/in/20.pdf"), std::string::npos) << message;
    EXPECT_NE(message.find("\n/in/last.pdf: not repaired: the file does not exist\n"
                           "10 more files were saved, each in a folder of its own."),
              std::string::npos)
        << message;
}

TEST(CompletionMessage, ListStoppedEarlyCountsTheFilesNotStarted)
{
    // Saved and not-started lines share one budget, so that stopping a long
    // list still gives a message that fits on the screen; problems stay listed.
    SaveRunReport report;
    report.stopped = true;
    for (int i = 0; i < 5; ++i)
        report.files.push_back(File("/in/" + std::to_string(i) + ".pdf", SaveOutcome::Repaired));
    report.files.push_back(File("/in/5.pdf", SaveOutcome::Stopped));
    for (int i = 6; i < 449; ++i)
        report.files.push_back(File("/in/" + std::to_string(i) + ".pdf", SaveOutcome::NotStarted));
    const std::string message = CompletionMessage(report);
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 22) << message;
    EXPECT_TRUE(message.starts_with("The recovery was stopped. Repaired 5 of 449 PDF files.\n"
                                    "/in/0.pdf: saved as /out/in/0.pdf\n"))
        << message;
    EXPECT_NE(message.find("\n/in/5.pdf: not repaired: stopped\n/in/6.pdf: not started\n"), std::string::npos);
    EXPECT_TRUE(message.ends_with("\n/in/20.pdf: not started\n428 more files were not started.")) << message;
}

TEST(EnableSaveControls, DestinationFollowsBesideSource)
{
    struct Case {
        bool beside;
        bool enable;
        bool destinationEnabled;
    };
    for (const Case c : {Case{false, true, true}, Case{false, false, false}, Case{true, true, false},
                         Case{true, false, false}}) {
        RecordingPageView view;
        view.SetChecked(id::kBesideSource, c.beside);
        EnableSaveControls(view, c.enable);
        for (const int option : {id::kText, id::kImages, id::kBesideSource})
            EXPECT_EQ(view.Enabled(option), c.enable) << option;
        EXPECT_EQ(view.Enabled(id::kBrowse), c.destinationEnabled);
        EXPECT_EQ(view.Enabled(id::kDestination), c.destinationEnabled);
    }
}
