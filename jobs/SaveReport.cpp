#include "jobs/SaveRun.h"

namespace {

// What the repair found, in brief: "12 pages of 14 declared, 3 missing objects".
std::string FactsOf(const RepairFacts& facts)
{
    std::string text = std::to_string(facts.pages) + (facts.pages == 1 ? " page" : " pages");
    if (facts.pagesDeclared && *facts.pagesDeclared != facts.pages)
        text += " of " + std::to_string(*facts.pagesDeclared) + " declared";
    if (facts.missingObjects > 0)
        text += ", " + std::to_string(facts.missingObjects) +
                (facts.missingObjects == 1 ? " missing object" : " missing objects");
    if (facts.streamsMended > 0)
        text += ", " + std::to_string(facts.streamsMended) +
                (facts.streamsMended == 1 ? " stream mended" : " streams mended");
    const auto add = [&text](int64_t count, const char* one, const char* many) {
        if (count > 0)
            text += ", " + std::to_string(count) + (count == 1 ? one : many);
    };
    add(facts.contentStreamsMended, " content stream mended", " content streams mended");
    add(facts.fontsSubstituted, " font stood in for", " fonts stood in for");
    add(facts.resourcesRebuilt, " resource dictionary rebuilt", " resource dictionaries rebuilt");
    add(facts.pagesFromOrphanedContent, " page made from orphaned content", " pages made from orphaned content");
    if (facts.encrypted)
        text += ", encryption kept";
    return text;
}

std::string Describe(const SaveFileResult& file)
{
    switch (file.outcome) {
    case SaveOutcome::Repaired: {
        std::string text = "saved as " + file.outputFile.string() + " (" + FactsOf(file.facts) + ")";
        for (size_t i = 0; i < file.leftOut.size(); ++i)
            text += (i > 0 ? "; " : ", but ") + file.leftOut[i];
        return text;
    }
    case SaveOutcome::Failed:
        if (!file.outputFile.empty())
            return "not repaired: " + file.reason + "; " + KeptWithoutPages(file.facts, file.outputFile);
        return file.reason.empty() ? "not repaired" : "not repaired: " + file.reason;
    case SaveOutcome::Stopped:
        return "not repaired: stopped";
    case SaveOutcome::NotStarted:
        return "not started";
    }
    return {};
}

// The first line: the success text or what went wrong, with a count for a list.
std::string Headline(const SaveRunReport& report)
{
    if (report.Complete())
        return kSaveSuccessMessage;
    std::string text = report.stopped ? "The recovery was stopped." : "The recovery did not complete.";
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
    return text.empty() ? text : text + ".";
}

}  // namespace

bool SaveRunReport::EveryFileRepaired() const
{
    if (files.empty())
        return false;
    for (const SaveFileResult& file : files)
        if (file.outcome != SaveOutcome::Repaired)
            return false;
    return true;
}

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
    if (report.files.size() == 1)
        return Headline(report) + "\n" + report.files.front().source.string() + ": " + Describe(report.files.front());
    const std::string tally = Tally(report);
    return tally.empty() ? Headline(report) : Headline(report) + "\n" + tally;
}

std::string CompletionDetails(const SaveRunReport& report)
{
    if (report.files.size() < 2)
        return {};
    std::string text;
    for (const SaveFileResult& file : report.files)
        text += (text.empty() ? "" : "\n") + file.source.string() + ": " + Describe(file);
    return text;
}
