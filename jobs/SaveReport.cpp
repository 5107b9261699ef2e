#include "jobs/SaveRun.h"

namespace {

std::string Describe(const SaveFileResult& file)
{
    switch (file.outcome) {
    case SaveOutcome::Repaired: {
        std::string text = "repaired, but ";
        for (size_t i = 0; i < file.leftOut.size(); ++i)
            text += (i > 0 ? "; " : "") + file.leftOut[i];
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
    if (report.Complete())
        return kSaveSuccessMessage;
    if (report.files.empty())
        return "There was no PDF file to repair.";
    std::string text = report.stopped ? "The recovery was stopped." : "The recovery did not complete.";
    if (report.files.size() > 1) {
        size_t repaired = 0;
        for (const SaveFileResult& file : report.files)
            repaired += file.outcome == SaveOutcome::Repaired ? 1 : 0;
        text += " Repaired " + std::to_string(repaired) + " of " + std::to_string(report.files.size()) +
                " PDF files.";
    }
    for (const SaveFileResult& file : report.files)
        if (file.outcome != SaveOutcome::Repaired || !file.leftOut.empty())
            text += "\n" + file.source.string() + ": " + Describe(file);
    return text;
}
