#include "jobs/SaveRun.h"

#include "engine_advanced/CAdvancedRebuildCls.h"
#include "engine_standard/CVarkelAdvanceModeRecCls.h"
#include "jobs/ControlIds.h"
#include "jobs/OutputNaming.h"
#include "jobs/OutputPlacement.h"
#include "runstate/RecoveryJob.h"
#include "jobs/SaveExtras.h"
#include "jobs/ScratchFolder.h"
#include "jobs/SilentPageView.h"
#include "jobs/SourceCheck.h"
#include "jobs/SourceEncryption.h"
#include "runstate/WorkerThread.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;
namespace id = SaveControl;

namespace {

constexpr const char* kScanningStatus = "Please wait while pdf file is scanning....";
constexpr const char* kRepairingStatus = "Please wait while pdf file is repairing....";
constexpr const char* kImagesStatus = "Please wait while images are extracting....";
constexpr const char* kTextStatus = "Please wait while text is extracting....";
// Report names tried in one folder before giving up: "...(2).jsonl" and on.
constexpr int kMostReportCopies = 999;

// Why the source gave no repaired file: the password it needs, when that
// kept the repair from its objects, else what the source lacks.
std::string SourceFailureReason(const fs::path& source)
{
    if (IsProcessRunning())
        if (auto shortfall = EncryptionShortfall(source, TheRecoveryJob().m_strPassword))
            return *shortfall;
    return ScanFailureReason(source);
}

// Why an engine wrote no repaired file: the system's refusal of a write
// (a full disk), the folder, when it is the cause, else what the source lacks.
std::string WriteFailureReason(const fs::path& outputFile, const fs::path& source, int writeError)
{
    const fs::path folder = outputFile.parent_path().empty() ? fs::path(".") : outputFile.parent_path();
    if (writeError != 0)
        return "cannot write into " + folder.string() + ": " + std::strerror(writeError);
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return "the output folder " + folder.string() + " could not be created";
    if (::access(folder.c_str(), W_OK) != 0)
        return "cannot write into " + folder.string() + ": " + std::strerror(errno);
    return SourceFailureReason(source);
}

// What a repaired file lacks because of the source's encryption (only
// objects in object streams can be hidden by it: the engine saw whether the
// source has any, so no other source is read again). A file without a page
// is no repair, whatever else it holds: it is kept only when it holds
// objects of the source.
RepairResult WithEncryptionShortfall(RepairResult result, const fs::path& source)
{
    std::optional<std::string> shortfall;
    if (IsProcessRunning() && result.facts.objectStreams)
        shortfall = EncryptionShortfall(source, TheRecoveryJob().m_strPassword, true);
    if (result.repaired && result.facts.pages == 0) {
        result.repaired = false;
        result.reason = shortfall ? std::string(kNoPageReason) + ": " + *shortfall : kNoPageReason;
        result.keepOutput = result.facts.sourceObjects > 0;
        return result;
    }
    if (shortfall)
        result.leftOut.push_back(std::move(*shortfall));
    return result;
}


std::vector<fs::path> SourcesOf(const SavePageState& page)
{
    if (page.m_nSourceKind != 2)
        return {page.m_strSourcePath};
    std::vector<fs::path> sources;
    if (const FileListSource* list = TheRecoveryJob().m_pFileListCtrl) {
        const int count = list->GetItemCount();
        for (int i = 0; i < count; ++i)
            sources.emplace_back(list->GetItemText(i));
    }
    return sources;
}

void ShowSaveRunning(PageView& view)
{
    view.ShowControl(id::kProgress, true);
    view.ShowControl(id::kStatus, true);
    view.SetProgressPos(id::kProgress, 0);
    view.SetProgressRange(id::kProgress, 0, 1000);
    view.ShowControl(id::kStop, true);
    view.ShowControl(id::kSave, false);
    EnableSaveControls(view, false);
}

void EndSaveRun(PageView& view, bool isList)
{
    view.SetProgressPos(id::kProgress, 0);
    view.ShowControl(id::kProgress, false);
    view.ShowControl(id::kStatus, false);
    if (isList) {
        view.ShowControl(id::kListProgress, false);
        view.ShowControl(id::kCurrentFile, false);
    }
    ProcessRunningFlag().store(0);
    view.ShowControl(id::kStop, false);
    view.ShowControl(id::kSave, true);
    EnableSaveControls(view, true);
}

RepairResult RepairOne(int mode, PageView& view, const fs::path& source, const fs::path& outputFile)
{
    try {
        if (mode == 1)
            return RunStandardSave(view, source, outputFile);
        if (mode == 2)
            return RunAdvancedSave(view, source, outputFile);
        return {false, "no recovery mode was chosen", {}, {}};
    } catch (const std::exception& error) {
        return {false, std::string("the repair ended with an error: ") + error.what(), {}, {}};
    } catch (...) {
        return {false, "the repair ended with an unknown error", {}, {}};
    }
}

// The repair into a hidden part file in the save's folder, then the part
// file moved into place without replacing anything.
void RepairInto(const fs::path& folder, const std::string& destination, int mode, PageView& view,
                SaveFileResult& result)
{
    const fs::path wanted = OutputFileFor(folder.string(), FileNameOf(result.source));
    const WorkInProgress partFile = MakePartFile(wanted);
    const fs::path& part = partFile.path;
    if (part.empty()) {
        result.outcome = SaveOutcome::Failed;
        result.reason = "cannot write into " + destination + ": " + std::strerror(errno);
        return;
    }
    ShowSaveRunning(view);
    RepairResult repair = RepairOne(mode, view, result.source, part);
    // The reasons name the destination, not the hidden folder the save fills.
    const std::string hidden = folder.parent_path().string();
    if (const size_t at = repair.reason.find(hidden); at != std::string::npos)
        repair.reason.replace(at, hidden.size(), destination);
    result.facts = repair.facts;
    if (repair.repaired && IsProcessRunning()) {
        const Placement placed = PlaceWithoutReplacing(part, wanted);
        result.outcome = placed.path.empty() ? SaveOutcome::Failed : SaveOutcome::Repaired;
        result.outputFile = placed.path;
        result.reason = placed.problem;
        result.leftOut = repair.leftOut;
    } else if (!IsProcessRunning()) {
        result.outcome = SaveOutcome::Stopped;
    } else {
        result.outcome = SaveOutcome::Failed;
        result.reason = repair.reason;
        if (repair.keepOutput)
            result.outputFile = PlaceWithoutReplacing(part, wanted).path;
    }
    std::error_code ignored;
    if (result.outcome != SaveOutcome::Repaired)
        fs::remove(part, ignored);
}

// Steps of one source: its folder, the repair and the extras.
void SaveOneSource(const SavePageState& page, PageView& view, const StampClock& clock, SaveFileResult& result)
{
    const fs::path& source = result.source;
    const bool besideSource = view.IsChecked(id::kBesideSource);
    const std::string destination =
        SaveDestination(besideSource, besideSource ? std::string() : view.GetControlText(id::kDestination), source);
    const std::string name = FileNameOf(source);

    if (const auto problem = SourceProblem(source)) {
        result.outcome = SaveOutcome::Failed;
        result.reason = *problem;
        return;
    }
    const std::string stamp = FormatTimeStamp(clock());
    std::string problem;
    const WorkInProgress work = MakeSaveFolder(destination, problem);
    if (work.path.empty()) {
        result.outcome = SaveOutcome::Failed;
        result.reason = problem;
        return;
    }
    // Everything is written under a hidden name; the folder takes its
    // stamped name when complete, so that no half-made folder looks finished.
    const fs::path folder = WithTrailingSeparator(work.path.native());
    const std::string shownDestination = destination.empty() ? std::string("the current folder") : destination;
    RepairInto(folder, shownDestination, page.m_nRecoveryMode, view, result);
    std::error_code ignored;
    if (result.outcome != SaveOutcome::Repaired) {
        fs::remove_all(work.path, ignored);   // made for this file: nothing else is in it
        return;
    }

    // Extras come from the file written, under the folder it is in, opened
    // once for all of them and closed before the folder takes its name.
    auto note = [&result](const std::optional<std::string>& problem) {
        if (problem)
            result.leftOut.push_back(*problem);
    };
    auto extras = std::make_unique<ExtrasSource>(result.outputFile);
    // Each stage has its status and takes the bar from the start again.
    if (view.IsChecked(id::kImages)) {
        if (IsProcessRunning()) {
            view.SetControlText(id::kStatus, kImagesStatus);
            view.SetProgressRange(id::kProgress, 0, 1000);
            view.SetProgressPos(id::kProgress, 0);
            int shown = 0;
            note(SaveExtractedImages(*extras, folder, [&view, &shown](int done, int total) {
                // Only a new permille crosses to the page.
                const int permille = total > 0 ? static_cast<int>(int64_t{done} * 1000 / total) : 1000;
                if (permille != shown)
                    view.SetProgressPos(id::kProgress, shown = permille);
            }));
        } else {
            note("stopped before the images were extracted");
        }
    }
    if (view.IsChecked(id::kText)) {
        if (IsProcessRunning()) {
            view.SetControlText(id::kStatus, kTextStatus);
            // One call for the whole text: the bar shows work going on.
            view.SetProgressRange(id::kProgress, 0, 0);
            note(SaveExtractedText(*extras, folder / TextFileName(name)));
            view.SetProgressRange(id::kProgress, 0, 1000);
            view.SetProgressPos(id::kProgress, 1000);
        } else {
            note("stopped before the text was extracted");
        }
    }

    extras.reset();
    const Placement placed = PlaceFolderWithoutReplacing(work.path, destination, stamp, name);
    if (placed.path.empty()) {
        result.outcome = SaveOutcome::Failed;
        result.reason = placed.problem;
        result.outputFile.clear();
        result.leftOut.clear();
        fs::remove_all(work.path, ignored);
        return;
    }
    result.outputFile = placed.path / result.outputFile.filename();
}

// One source, timed, with the facts the report gives for it.
void SaveTimed(const SavePageState& page, PageView& view, const StampClock& clock, SaveFileResult& result)
{
    const auto start = std::chrono::steady_clock::now();
    result.mode = page.m_nRecoveryMode;
    try {
        SaveOneSource(page, view, clock, result);
    } catch (const std::exception& error) {
        result.outcome = SaveOutcome::Failed;
        result.reason = std::string("the save ended with an error: ") + error.what();
    } catch (...) {
        // On a worker of its own, nothing may escape: one file fails, not the run.
        result.outcome = SaveOutcome::Failed;
        result.reason = "the save ended with an unknown error";
    }
    if (result.outcome != SaveOutcome::Repaired && result.outputFile.empty())
        result.facts = {};
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What killed saves left in the folders this run writes into, each folder
// looked at once.
void RemoveLeftoversInDestinations(PageView& view, const SaveRunReport& report)
{
    const bool besideSource = view.IsChecked(id::kBesideSource);
    const std::string typed = besideSource ? std::string() : view.GetControlText(id::kDestination);
    std::set<std::string> cleaned;
    for (const SaveFileResult& file : report.files) {
        const std::string destination = SaveDestination(besideSource, typed, file.source);
        if (cleaned.insert(destination).second)
            RemoveLeftovers(destination.empty() ? fs::path(".") : fs::path(destination));
    }
}

// Several files at once. Each worker takes the next file not yet started
// until none is left or the run is stopped; the page shows files done.
void SaveInParallel(const SavePageState& page, PageView& view, const StampClock& clock, const SaveRunOptions& options,
                    SaveRunReport& report)
{
    // The page's choices, read once: the workers' views answer with them.
    SilentPageView choices;
    for (const int option : {id::kBesideSource, id::kImages, id::kText})
        choices.SetChecked(option, view.IsChecked(option));
    if (!choices.IsChecked(id::kBesideSource))
        choices.SetControlText(id::kDestination, view.GetControlText(id::kDestination));
    const size_t count = report.files.size();
    std::atomic<size_t> next{0};
    std::mutex doneMutex;
    int done = 0;
    ShowSaveRunning(view);
    view.SetControlText(id::kStatus, "Please wait while the pdf files are repairing....");
    auto work = [&] {
        SilentPageView silent = choices;
        for (size_t i = next++; i < count && IsProcessRunning(); i = next++) {
            {
                // The file started last stands for the files at work.
                const std::lock_guard lock(doneMutex);
                view.SetControlText(id::kCurrentFile, report.files[i].source.string());
            }
            SaveTimed(page, silent, clock, report.files[i]);
            const std::lock_guard lock(doneMutex);
            view.SetProgressPos(id::kListProgress, ++done);
            if (options.onFileDone)
                options.onFileDone(report.files[i]);
        }
    };
    std::vector<std::thread> workers;
    const size_t workerCount = std::min(static_cast<size_t>(options.jobs), count);
    for (size_t i = 0; i < workerCount; ++i)
        workers.emplace_back(work);
    for (std::thread& worker : workers)
        worker.join();
}

// The list's report file in its destination folder, numbered when the name
// is taken; a report that cannot be made is said in the message.
void OpenReportFile(const std::string& destination, const StampClock& clock, RecoveryReport& file,
                    SaveRunReport& report)
{
    const std::string name = ReportFileName(FormatTimeStamp(clock()));
    for (int copy = 1; copy <= kMostReportCopies; ++copy) {
        const fs::path path = destination + NumberedFileName(name, copy);
        const auto problem = file.OpenNew(path);
        if (!problem) {
            report.reportFile = path;
            return;
        }
        std::error_code error;
        if (!fs::exists(fs::symlink_status(path, error))) {
            report.reportProblem = path.string() + " " + *problem;
            return;
        }
    }
    report.reportProblem = "every name for the report in " + destination + " is taken";
}

}  // namespace

std::string ReportFileName(const std::string& stamp)
{
    return "00-pagewright-report-" + stamp + ".jsonl";
}

void StartSaveRun(SavePageState& page, PageView& view)
{
    // Busy from here on, so the page refuses to leave before the worker starts.
    ProcessRunningFlag().store(1);
    StartWorkerThread([&page, &view] {
        SaveRunOptions options;
        options.reportInDestination = true;
        SaveWorkerProc(page, view, SystemClock, options);
    });
}

SaveRunReport SaveWorkerProc(SavePageState& page, PageView& view, const StampClock& clock,
                             const SaveRunOptions& options)
{
    SaveRunReport report;
    const bool isList = page.m_nSourceKind == 2;
    try {
        ProcessRunningFlag().store(1);
        for (const fs::path& source : SourcesOf(page)) {
            report.files.emplace_back();
            report.files.back().source = source;
        }
        RemoveLeftoversInDestinations(view, report);
        const int count = static_cast<int>(report.files.size());
        RecoveryReport reportFile;
        if (isList && options.reportInDestination && !view.IsChecked(id::kBesideSource))
            OpenReportFile(WithTrailingSeparator(view.GetControlText(id::kDestination)), clock, reportFile, report);
        SaveRunOptions withReport = options;
        withReport.onFileDone = [&options, &reportFile](const SaveFileResult& file) {
            reportFile.Write(ReportLineOf(file));
            if (options.onFileDone)
                options.onFileDone(file);
        };
        if (isList) {
            view.SetProgressPos(id::kListProgress, 0);
            view.SetProgressRange(id::kListProgress, 0, count);
            view.ShowControl(id::kListProgress, true);
            view.ShowControl(id::kCurrentFile, true);
        }
        if (isList && options.jobs > 1) {
            SaveInParallel(page, view, clock, withReport, report);
        } else {
            for (int i = 0; i < count && IsProcessRunning(); ++i) {
                if (isList) {
                    view.SetControlText(id::kCurrentFile, report.files[i].source.string());
                    view.SetProgressPos(id::kListProgress, i);
                }
                SaveTimed(page, view, clock, report.files[i]);
                if (isList)
                    view.SetProgressPos(id::kListProgress, i + 1);
                withReport.onFileDone(report.files[i]);
            }
        }
        for (const SaveFileResult& file : report.files)
            if (file.outcome == SaveOutcome::NotStarted)
                reportFile.Write(ReportLineOf(file));
        report.stopped = !IsProcessRunning();
        EndSaveRun(view, isList);
        view.ShowDetailedMessage(CompletionMessage(report), CompletionDetails(report));
    } catch (...) {
        // Only the page itself can fail here; leave it usable.
        ProcessRunningFlag().store(0);
    }
    return report;
}

RepairResult RunStandardSave(PageView& view, const fs::path& source, const fs::path& outputFile)
{
    auto engine = std::make_unique<CVarkelAdvanceModeRecCls>();
    engine->m_pNotifyWnd = &view;
    view.SetProgressPos(id::kProgress, 0);
    view.SetProgressRange(id::kProgress, 0, 1000);
    view.SetControlText(id::kStatus, kScanningStatus);
    if (!engine->ScanPdfObjects(source))
        return {false, engine->SourceChanged() ? kSourceChangedReason : SourceFailureReason(source), {}, {}};
    view.SetProgressPos(id::kProgress, 1000);
    if (!IsProcessRunning())
        return {false, {}, {}, {}};
    view.SetControlText(id::kStatus, kRepairingStatus);
    if (!engine->WriteRepairedPdf(outputFile, source))
        return {false,
                engine->SourceChanged() ? kSourceChangedReason
                                        : WriteFailureReason(outputFile, source, engine->m_outputFile.Error()),
                {}, {}};
    RepairFacts facts = engine->m_facts;
    engine.reset();
    return WithEncryptionShortfall({true, {}, {}, std::move(facts)}, source);
}

RepairResult RunAdvancedSave(PageView& view, const fs::path& source, const fs::path& outputFile)
{
    auto engine = std::make_unique<CAdvancedRebuildCls>();
    engine->m_pNotifyWnd = &view;
    view.SetProgressPos(id::kProgress, 0);
    view.SetProgressRange(id::kProgress, 0, 1000);
    const bool repaired = engine->Run(source, outputFile) == 1;
    RepairFacts facts = engine->m_facts;
    const int writeError = engine->OutputError();
    const bool changed = engine->SourceChanged();
    engine.reset();
    if (!repaired)
        return {false, changed ? kSourceChangedReason : WriteFailureReason(outputFile, source, writeError), {}, {}};
    return WithEncryptionShortfall({true, {}, {}, std::move(facts)}, source);
}

std::string KeptWithoutPages(const RepairFacts& facts, const fs::path& output)
{
    return std::to_string(facts.sourceObjects) + (facts.sourceObjects == 1 ? " object" : " objects") + " kept in " +
           output.string();
}

void EnableSaveControls(PageView& view, bool enable)
{
    view.EnableControl(id::kBrowse, enable);
    view.EnableControl(id::kText, enable);
    view.EnableControl(id::kImages, enable);
    view.EnableControl(id::kBesideSource, enable);
    const bool destination = view.IsChecked(id::kBesideSource) ? false : enable;
    view.EnableControl(id::kBrowse, destination);
    view.EnableControl(id::kDestination, destination);
}
