#include "jobs/ControlIds.h"
#include "jobs/SaveRun.h"
#include "tests/runs/RecordingPageView.h"

#include <gtest/gtest.h>

namespace id = SaveControl;

namespace {

SaveFileResult File(const std::string& source, SaveOutcome outcome, const std::string& reason = {},
                    std::vector<std::string> leftOut = {})
{
    return SaveFileResult{source, "/out/" + source, outcome, reason, std::move(leftOut)};
}

}  // namespace

TEST(CompletionMessage, SuccessTextOnlyWhenEverythingWasSaved)
{
    SaveRunReport report;
    report.files = {File("/in/a.pdf", SaveOutcome::Repaired), File("/in/b.pdf", SaveOutcome::Repaired)};
    EXPECT_EQ(CompletionMessage(report), "Recovery for selected PDF file has been completed successfully.");

    report.files[1].leftOut = {"1 of 2 images could not be extracted"};
    EXPECT_EQ(CompletionMessage(report),
              "The recovery did not complete. Repaired 2 of 2 PDF files.\n"
              "/in/b.pdf: repaired, but 1 of 2 images could not be extracted");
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
              "/in/c.pdf: not repaired: stopped\n"
              "/in/d.pdf: not started");

    SaveRunReport single;
    single.files = {File("/in/a.pdf", SaveOutcome::Failed, "no PDF objects were found in it")};
    EXPECT_EQ(CompletionMessage(single),
              "The recovery did not complete.\n/in/a.pdf: not repaired: no PDF objects were found in it");
    EXPECT_FALSE(single.EveryFileRepaired());

    EXPECT_EQ(CompletionMessage(SaveRunReport{}), "There was no PDF file to repair.");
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
