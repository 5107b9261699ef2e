#include "jobs/SaveRun.h"

namespace {

// Lines naming files that were saved whole or not started; any more are
// counted, so that a long list, or one stopped early, still makes a message
// that fits on the screen. Files with a problem are always listed.
constexpr size_t kListedQuietLines = 20;

std::string Describe(const SaveFileResult& file)
{
    switch (file.outcome) {
    case SaveOutcome::Repaired: {
        std::string text = "saved as " + file.outputFile.string();
        for (size_t i = 0; i < file.leftOut.size(); ++i)
            text += (i > 0 ? "; " : ", but ") + file.leftOut[i];
        return text;
    }
    case SaveOutcome::Failed:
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
    std::string text = Headline(report);
    size_t listedQuiet = 0;
    size_t unlistedSaves = 0;
    size_t unlistedNotStarted = 0;
    for (const SaveFileResult& file : report.files) {
        const bool savedWhole = file.outcome == SaveOutcome::Repaired && file.leftOut.empty();
        const bool quiet = savedWhole || file.outcome == SaveOutcome::NotStarted;
        if (quiet && listedQuiet == kListedQuietLines) {
            ++(savedWhole ? unlistedSaves : unlistedNotStarted);
            continue;
        }
        listedQuiet += quiet ? 1 : 0;
        text += "\n" + file.source.string() + ": " + Describe(file);
    }
    if (unlistedSaves > 0)
        text += "\n" + std::to_string(unlistedSaves) + " more files were saved, each in a folder of its own.";
    if (unlistedNotStarted > 0)
        text += "\n" + std::to_string(unlistedNotStarted) + " more files were not started.";
    return text;
}
