/*
 * Checks the wording that sums up a save run, and which controls are enabled around it. The
 * message tests build a SaveRunReport by hand through File(), so no PDF is read or written, and
 * compare CompletionMessage and CompletionDetails with exact text. The last test drives
 * EnableSaveControls against a RecordingPageView and reads the resulting state back.
 */
#include "jobs/ControlIds.h"
#include "jobs/SaveRun.h"
#include "tests/runs/RecordingPageView.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace id = SaveControl;

namespace {

// Makes one file's result as a run would report it. Only a repaired file gets an output path,
// "/out" put before its source, so "/in/a.pdf" becomes "/out/in/a.pdf"; other outcomes leave it
// empty, which the details show as "nothing written".
SaveFileResult File(const std::string& source, SaveOutcome outcome, const std::string& reason = {},
                    std::vector<std::string> leftOut = {})
{
    SaveFileResult file;
    file.source = source;
    file.outputFile = outcome == SaveOutcome::Repaired ? "/out" + source : std::string();
    file.outcome = outcome;
    file.reason = reason;
    file.leftOut = std::move(leftOut);
    // emplace returns the stored value, so both counts become 3. Being equal, they print as "3
    // pages" without a declared count.
    if (outcome == SaveOutcome::Repaired)
        file.facts.pages = file.facts.pagesDeclared.emplace(3);
    return file;
}

// Counts newlines plus one, so "a\nb" is 2 lines. A trailing newline would count as one more line,
// so an exact count also shows that the text does not end in one.
size_t LineCount(const std::string& text)
{
    return text.empty() ? 0 : static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

}  // namespace

TEST(CompletionMessage, SuccessTextOnlyWhenEverythingWasSaved)
{
    SaveRunReport report;
    report.files = {File("/in/a.pdf", SaveOutcome::Repaired), File("/in/b.pdf", SaveOutcome::Repaired)};
    EXPECT_EQ(CompletionMessage(report), "Recovery for selected PDF file has been completed successfully.");
    // Lines are joined by newlines with none after the last, and keep the order of report.files.
    EXPECT_EQ(CompletionDetails(report),
              "/in/a.pdf \u2192 /out/in/a.pdf, 3 pages, repaired\n"
              "/in/b.pdf \u2192 /out/in/b.pdf, 3 pages, repaired");
    // Every file repaired, an extra missing: the first line says just that.
    report.files[1].leftOut = {"1 of 2 images could not be extracted", "stopped before the text was extracted"};
    // Both files still count as repaired, 2 of 2; the second line counts files with something left
    // out, not the items, so two entries on one file give 1.
    EXPECT_EQ(CompletionMessage(report),
              "Every PDF file was repaired, but not every extra was saved. Repaired 2 of 2 PDF files.\n"
              "1 saved without every extra.");
    // The entries of leftOut follow "but" on that file's line, joined by a semicolon.
    EXPECT_EQ(CompletionDetails(report),
              "/in/a.pdf \u2192 /out/in/a.pdf, 3 pages, repaired\n"
              "/in/b.pdf \u2192 /out/in/b.pdf, 3 pages, repaired, but 1 of 2 images could not be extracted; "
              "stopped before the text was extracted");
    // The list's report file is named last.
    report.reportFile = "/out/00-pagewright-report-DEC-14-2026(01-27-02-PM).jsonl";
    EXPECT_TRUE(CompletionMessage(report).ends_with(
        "\nThe report of every file: /out/00-pagewright-report-DEC-14-2026(01-27-02-PM).jsonl"));
    // The two flags part here: missing extras do not undo a repair, but they do keep the run from
    // being complete.
    EXPECT_TRUE(report.EveryFileRepaired());
    EXPECT_FALSE(report.Complete());
}

TEST(CompletionMessage, DetailsGiveWhatEachRepairFound)
{
    SaveRunReport report;
    report.files = {File("/in/a.pdf", SaveOutcome::Repaired)};
    // Each pair gives the facts and the text expected in brackets. Zero counts and the plain
    // object count are left out, one is singular, and the declared page count appears only when
    // known and different, as in 12 of 14. The last case has 12 orphaned pages: the count stays 12
    // while the list stops after ten with "...".
    const std::vector<std::pair<RepairFacts, std::string>> cases = {
        {RepairFacts{1, 1, 5, 0, 0, false}, "1 page"},
        {RepairFacts{12, 14, 90, 3, 0, false}, "12 pages of 14 declared, 3 missing objects"},
        {RepairFacts{2, std::nullopt, 9, 1, 2, true}, "2 pages, 1 missing object, 2 streams mended, encryption kept"},
        {RepairFacts{.pages = 3,
                     .pagesDeclared = 3,
                     .objects = 9,
                     .missingObjects = 2,
                     .sourceObjects = 7,
                     .fontsSubstituted = 2,
                     .resourcesRebuilt = 1,
                     .pagesFromOrphanedContent = 1,
                     .orphanedContentPages = {3},
                     .fontsNotRecovered = 1},
         "3 pages, 2 missing objects, 2 fonts stood in for, 1 resource dictionary rebuilt, 1 page made from orphaned "
         "content (page 3), 1 font not recovered"},
        {RepairFacts{.pages = 14,
                     .pagesDeclared = 14,
                     .pagesFromOrphanedContent = 12,
                     .orphanedContentPages = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
         "14 pages, 12 pages made from orphaned content (pages 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, ...)"},
    };
    // With a single file the message carries its facts and path itself, so the details are empty.
    for (const auto& [facts, text] : cases) {
        report.files.front().facts = facts;
        EXPECT_EQ(CompletionMessage(report), std::string(kSaveSuccessMessage) + "\n/in/a.pdf: saved as /out/in/a.pdf (" +
                                                 text + ")");
        EXPECT_EQ(CompletionDetails(report), "");
    }
}

// Covers the outcomes side by side: a list is summed up by counts in the message and by name in
// the details, while a lone file is named in the message.
TEST(CompletionMessage, NamesEveryFileThatWasNotRepaired)
{
    SaveRunReport report;
    report.stopped = true;
    report.files = {File("/in/a.pdf", SaveOutcome::Failed, "the file does not exist"),
                    File("/in/b.pdf", SaveOutcome::Repaired), File("/in/c.pdf", SaveOutcome::Stopped),
                    File("/in/d.pdf", SaveOutcome::NotStarted)};
    // One file of each outcome: 1 repaired of 4, and the other three each counted under their own
    // heading.
    EXPECT_EQ(CompletionMessage(report),
              "The recovery was stopped. Repaired 1 of 4 PDF files.\n1 not repaired, 1 stopped, 1 not started.");
    EXPECT_EQ(CompletionDetails(report),
              "/in/a.pdf \u2192 nothing written, not repaired: the file does not exist\n"
              "/in/b.pdf \u2192 /out/in/b.pdf, 3 pages, repaired\n"
              "/in/c.pdf \u2192 nothing written, stopped\n"
              "/in/d.pdf \u2192 nothing written, not started");
    // The stopped flag is not set here, so the first line says the run did not complete instead of
    // that it was stopped.
    SaveRunReport single;
    single.files = {File("/in/a.pdf", SaveOutcome::Failed, "no page object was found in it")};
    EXPECT_EQ(CompletionMessage(single),
              "The recovery did not complete.\n/in/a.pdf: not repaired: no page object was found in it");
    EXPECT_FALSE(single.EveryFileRepaired());
    // A file without a page is no repair; when it was kept, the message says where.
    SaveFileResult kept = File("/in/e.pdf", SaveOutcome::Failed, kNoPageReason);
    // File() leaves the output path empty for a failed result, so it is set by hand. Together with
    // sourceObjects it produces the "12 objects kept in" ending.
    kept.outputFile = "/out/in/e.pdf";
    kept.facts.sourceObjects = 12;
    single.files = {kept};
    EXPECT_EQ(CompletionMessage(single), "The recovery did not complete.\n/in/e.pdf: not repaired: no page could be "
                                         "recovered; 12 objects kept in /out/in/e.pdf");
    // An empty report has its own text and is not taken for a success.
    EXPECT_EQ(CompletionMessage(SaveRunReport{}), "There was no PDF file to repair.");
}

TEST(CompletionMessage, LongListKeepsTheMessageShortAndEveryFileInTheDetails)
{
    // 449 files, 46 of them failed and a stop before the last 100: the
    // message stays two lines, the details name every file once.
    SaveRunReport report;
    report.stopped = true;
    for (int i = 0; i < 449; ++i) {
        const std::string name = "/in/" + std::to_string(i) + ".pdf";
        // Indexes 349 to 448 are the 100 files not started. Below 325, every seventh index from 3
        // to 318 fails, which makes 46. The remaining 349 - 46 = 303 are repaired.
        if (i >= 349)
            report.files.push_back(File(name, SaveOutcome::NotStarted));
        else if (i % 7 == 3 && i < 325)
            report.files.push_back(File(name, SaveOutcome::Failed, "not a PDF file"));
        else
            report.files.push_back(File(name, SaveOutcome::Repaired));
    }
    const std::string message = CompletionMessage(report);
    EXPECT_EQ(message, "The recovery was stopped. Repaired 303 of 449 PDF files.\n46 not repaired, 100 not started.");
    const std::string details = CompletionDetails(report);
    EXPECT_EQ(LineCount(details), 449u);
    // The newlines on both sides show that the entry fills a whole line of its own.
    EXPECT_NE(details.find("\n/in/3.pdf \u2192 nothing written, not repaired: not a PDF file\n"), std::string::npos);
    // The last file must end the text. On failure the final 100 characters are printed rather than
    // all 449 lines.
    EXPECT_TRUE(details.ends_with("\n/in/448.pdf \u2192 nothing written, not started"))
        << details.substr(details.size() - 100);
}

// The destination controls are enabled only when the page is enabled and saving beside the source
// is off; the other options follow the enable flag alone.
TEST(EnableSaveControls, DestinationFollowsBesideSource)
{
    struct Case {
        bool beside;
        bool enable;
        bool destinationEnabled;
    };
    // All four combinations of the two flags; only beside off with enable on leaves the
    // destination usable.
    for (const Case c : {Case{false, true, true}, Case{false, false, false}, Case{true, true, false},
                         Case{true, false, false}}) {
        // A new view for each case keeps control state from carrying over. The check is set before
        // the call because the expected result depends on it.
        RecordingPageView view;
        view.SetChecked(id::kBesideSource, c.beside);
        EnableSaveControls(view, c.enable);
        // The beside-source box must itself follow the enable flag, even when it is checked. The
        // id is streamed so that a failure names the control.
        for (const int option : {id::kText, id::kImages, id::kBesideSource})
            EXPECT_EQ(view.Enabled(option), c.enable) << option;
        EXPECT_EQ(view.Enabled(id::kBrowse), c.destinationEnabled);
        EXPECT_EQ(view.Enabled(id::kDestination), c.destinationEnabled);
    }
}
