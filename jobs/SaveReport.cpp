/*
 * Puts the results of a save run into words: a message for the user, a line of details for each
 * file of a list, and the ReportLine that goes into the recovery report. EveryFileRepaired and
 * Complete judge the run as a whole and choose the headline. A run of one file is described within
 * the message itself, while a longer list gets counts there and its single files in
 * CompletionDetails. The results are only read here.
 */
#include "jobs/SaveRun.h"

namespace {

// What the repair found, in brief: "12 pages of 14 declared, 3 missing objects".
std::string FactsOf(const RepairFacts& facts)
{
    std::string text = std::to_string(facts.pages) + (facts.pages == 1 ? " page" : " pages");
    // The declared count is shown only when it is known and differs from the pages found.
    if (facts.pagesDeclared && *facts.pagesDeclared != facts.pages)
        text += " of " + std::to_string(*facts.pagesDeclared) + " declared";
    if (facts.missingObjects > 0)
        text += ", " + std::to_string(facts.missingObjects) +
                (facts.missingObjects == 1 ? " missing object" : " missing objects");
    if (facts.streamsMended > 0)
        text += ", " + std::to_string(facts.streamsMended) +
                (facts.streamsMended == 1 ? " stream mended" : " streams mended");
    // Appends to text in the order of the calls and skips a count of zero. Both wordings start
    // with a blank because the number goes straight before them.
    const auto add = [&text](int64_t count, const char* one, const char* many) {
        if (count > 0)
            text += ", " + std::to_string(count) + (count == 1 ? one : many);
    };
    add(facts.contentStreamsMended, " content stream mended", " content streams mended");
    add(facts.fontsSubstituted, " font stood in for", " fonts stood in for");
    add(facts.resourcesRebuilt, " resource dictionary rebuilt", " resource dictionaries rebuilt");
    add(facts.pagesFromOrphanedContent, " page made from orphaned content", " pages made from orphaned content");
    // Where they are, the first few of them.
    if (const std::vector<int64_t>& places = facts.orphanedContentPages; !places.empty()) {
        // Caps the list: with 12 places the first ten are named and the text ends in ", ...)".
        // With exactly ten it closes with ")" alone.
        constexpr size_t kPagesNamed = 10;
        text += places.size() == 1 ? " (page " : " (pages ";
        for (size_t i = 0; i < places.size() && i < kPagesNamed; ++i)
            text += (i > 0 ? ", " : "") + std::to_string(places[i]);
        text += places.size() > kPagesNamed ? ", ...)" : ")";
    }
    add(facts.fontsNotRecovered, " font not recovered", " fonts not recovered");
    if (facts.encrypted)
        text += ", encryption kept";
    return text;
}

std::string Describe(const SaveFileResult& file)
{
    switch (file.outcome) {
    case SaveOutcome::Repaired: {
        std::string text = "saved as " + file.outputFile.string() + " (" + FactsOf(file.facts) + ")";
        // The first item left out follows ", but ", the others "; ", as in "saved as a.pdf (3
        // pages), but x; y".
        for (size_t i = 0; i < file.leftOut.size(); ++i)
            text += (i > 0 ? "; " : ", but ") + file.leftOut[i];
        return text;
    }
    case SaveOutcome::Failed:
        // A failed file can still have an output path; KeptWithoutPages then words what became of
        // it, after the reason.
        if (!file.outputFile.empty())
            return "not repaired: " + file.reason + "; " + KeptWithoutPages(file.facts, file.outputFile);
        return file.reason.empty() ? "not repaired" : "not repaired: " + file.reason;
    case SaveOutcome::Stopped:
        return "not repaired: stopped";
    case SaveOutcome::NotStarted:
        return "not started";
    }
    // Reached only by a value outside the enumeration, since each named outcome returns above.
    return {};
}

// The first line: the success text or what went wrong, with a count for a list.
std::string Headline(const SaveRunReport& report)
{
    // Complete is asked before the stopped flag, so a stop that came after every file was saved
    // whole still gives the success text.
    if (report.Complete())
        return kSaveSuccessMessage;
    // The middle text needs every file repaired; as Complete was false, at least one of them has
    // something in leftOut.
    std::string text = report.stopped                ? "The recovery was stopped."
                       : report.EveryFileRepaired() ? "Every PDF file was repaired, but not every extra was saved."
                                                    : "The recovery did not complete.";
    // A list adds its count, as in "The recovery was stopped. Repaired 3 of 5 PDF files." Files
    // that lack an extra count as repaired here.
    if (report.files.size() > 1) {
        size_t repaired = 0;
        for (const SaveFileResult& file : report.files)
            repaired += file.outcome == SaveOutcome::Repaired ? 1 : 0;
        text += " Repaired " + std::to_string(repaired) + " of " + std::to_string(report.files.size()) +
                " PDF files.";
    }
    return text;
}

// How many files of a list ended each way but repaired whole, on one line.
std::string Tally(const SaveRunReport& report)
{
    // A file adds to at most one of these counters, and one repaired with nothing left out adds to
    // none. Five files of which two failed and one lacks an extra give "2 not repaired, 1 saved
    // without every extra."
    size_t failed = 0, stopped = 0, notStarted = 0, lacking = 0;
    for (const SaveFileResult& file : report.files) {
        failed += file.outcome == SaveOutcome::Failed ? 1 : 0;
        stopped += file.outcome == SaveOutcome::Stopped ? 1 : 0;
        notStarted += file.outcome == SaveOutcome::NotStarted ? 1 : 0;
        lacking += file.outcome == SaveOutcome::Repaired && !file.leftOut.empty() ? 1 : 0;
    }
    std::string text;
    auto add = [&text](size_t count, const std::string& what) {
        if (count > 0)
            text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + what;
    };
    add(failed, "not repaired");
    add(stopped, "stopped");
    add(notStarted, "not started");
    add(lacking, "saved without every extra");
    // Empty when every file was repaired whole; CompletionMessage relies on this to leave the line
    // out.
    return text.empty() ? text : text + ".";
}

// One line of a list's details: "source → output, pages, outcome".
std::string DetailLine(const SaveFileResult& file)
{
    const std::string from = file.source.string() + " \u2192 ";
    switch (file.outcome) {
    case SaveOutcome::Repaired: {
        std::string text = from + file.outputFile.string() + ", " + FactsOf(file.facts) + ", repaired";
        for (size_t i = 0; i < file.leftOut.size(); ++i)
            text += (i > 0 ? "; " : ", but ") + file.leftOut[i];
        return text;
    }
    case SaveOutcome::Failed:
        return from + "nothing written, " + (file.reason.empty() ? "not repaired" : "not repaired: " + file.reason);
    case SaveOutcome::Stopped:
        return from + "nothing written, stopped";
    case SaveOutcome::NotStarted:
        return from + "nothing written, not started";
    }
    return {};
}

// An empty list gives an empty string, which ReportLineJson writes as a null reason.
std::string Joined(const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : "; ") + part;
    return text;
}

}  // namespace

ReportLine ReportLineOf(const SaveFileResult& file)
{
    // The values follow the field order of ReportLine, so a field moved there must be moved here.
    // The line starts as a repaired one whose reason is what was left out; the branches below
    // overwrite both for the other outcomes.
    ReportLine line{file.source, file.outputFile, "repaired", Joined(file.leftOut), file.mode, file.facts, file.seconds};
    if (file.outcome == SaveOutcome::Failed) {
        line.outcome = "failed";
        line.reason = file.reason.empty() ? "the repair failed" : file.reason;
    } else if (file.outcome == SaveOutcome::Stopped) {
        line.outcome = "stopped";
        line.reason = "stopped while it was repaired";
    } else if (file.outcome == SaveOutcome::NotStarted) {
        // The report has no outcome of its own for a file that was not started: only the reason
        // tells it from one stopped midway.
        line.outcome = "stopped";
        line.reason = "stopped before it was started";
    }
    return line;
}

bool SaveRunReport::EveryFileRepaired() const
{
    // Without this an empty run would pass the loop and count as repaired, and Complete would then
    // be true as well.
    if (files.empty())
        return false;
    for (const SaveFileResult& file : files)
        if (file.outcome != SaveOutcome::Repaired)
            return false;
    return true;
}

// Stricter than EveryFileRepaired: a single extra left out makes it false. The stopped flag plays
// no part.
bool SaveRunReport::Complete() const
{
    if (!EveryFileRepaired())
        return false;
    for (const SaveFileResult& file : files)
        if (!file.leftOut.empty())
            return false;
    return true;
}

std::string CompletionMessage(const SaveRunReport& report)
{
    if (report.files.empty())
        return "There was no PDF file to repair.";
    // One file needs no tally: the headline is followed by its path and its full description.
    if (report.files.size() == 1)
        return Headline(report) + "\n" + report.files.front().source.string() + ": " + Describe(report.files.front());
    const std::string tally = Tally(report);
    std::string text = tally.empty() ? Headline(report) : Headline(report) + "\n" + tally;
    // The path of the report wins over a problem with it; when both are empty, nothing is said
    // about a report.
    if (!report.reportFile.empty())
        text += "\nThe report of every file: " + report.reportFile.string();
    else if (!report.reportProblem.empty())
        text += "\nThe report file was not written: " + report.reportProblem;
    return text;
}

std::string CompletionDetails(const SaveRunReport& report)
{
    // A single file is already described in CompletionMessage, so there are no details to add.
    if (report.files.size() < 2)
        return {};
    std::string text;
    // The line break goes between entries, so the text does not end in one.
    for (const SaveFileResult& file : report.files)
        text += (text.empty() ? "" : "\n") + DetailLine(file);
    return text;
}
