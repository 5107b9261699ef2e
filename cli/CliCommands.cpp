/*
 * Carries out the repair, save and preview commands of the command line tool and turns each
 * outcome into messages, report lines and an exit status. Each command checks its paths first,
 * sets up a page view in place of the wizard's window, runs the matching job and then reads the
 * result. The running flag and the stop request are shared by the whole process, so they are
 * consulted again after a run before its output counts as finished. A repair writes to a part file
 * that takes the output's name only on success, while a preview works in a scratch folder and
 * copies the thumbnails out.
 */
#include "cli/CliCommands.h"

#include "cli/CliPageView.h"
#include "cli/OutputPlace.h"
#include "cli/SaveSources.h"
#include "cli/SaveSummary.h"
#include "cli/StopSignal.h"
#include "jobs/ControlIds.h"
#include "jobs/OutputPlacement.h"
#include "jobs/RecoveryReport.h"
#include "jobs/PreviewRun.h"
#include "jobs/QuotedName.h"
#include "runstate/RecoveryJob.h"
#include "runstate/WorkerThread.h"
#include "jobs/SaveRun.h"
#include "jobs/ScratchFolder.h"
#include "jobs/SourceCheck.h"
#include "jobs/SourceEncryption.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QBuffer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string ErrorLine(const fs::path& file, const std::string& reason)
{
    return "pagewright-cli: " + QuotedName(file.native()) + ": " + reason;
}

void Error(const fs::path& file, const std::string& reason)
{
    std::fprintf(stderr, "%s\n", ErrorLine(file, reason).c_str());
}

void PrintRepaired(std::FILE* results, const fs::path& file)
{
    std::fprintf(results, "Repaired: %s\n", QuotedName(file.native()).c_str());
}

// Writes the bytes whole or removes the file: 0, or the system's error number.
int WriteWhole(const fs::path& file, const QByteArray& bytes)
{
    // An existing file is emptied and reused; the process's umask narrows the 0666 permissions.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    int error = 0;
    // One write may take only part of the bytes, so the loop goes on from the count done so far.
    // An interrupted call (EINTR) is tried again, and any other error ends the loop.
    for (qsizetype done = 0; done < bytes.size() && error == 0;) {
        const ssize_t put = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (put > 0)
            done += put;
        else if (put < 0 && errno != EINTR)
            error = errno;
    }
    // Some file systems report a failed write only at close, so its result counts too, but it
    // never replaces an earlier error.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    // A cut-off file must not stay under the final name. The error number is already saved, so
    // unlink cannot change what is returned.
    if (error != 0)
        ::unlink(file.c_str());
    return error;
}

// Written through the path's bytes, so that any file name works; a stored
// thumbnail is copied as it is. 0, or why it could not be written.
std::string SavePng(const CliPageView::Thumbnail& thumbnail, const fs::path& file)
{
    QByteArray bytes;
    if (!thumbnail.stored.empty()) {
        // A file that cannot be opened leaves the stream in a failed state, and an empty one is
        // refused as well, since no PNG has zero bytes.
        std::ifstream in(thumbnail.stored, std::ios::binary);
        bytes = QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
        if (!in || bytes.isEmpty())
            return "the thumbnail could not be read back";
    } else {
        // The buffer writes straight into bytes, so both branches end in the same WriteWhole call.
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::WriteOnly) || !thumbnail.image.save(&buffer, "PNG"))
            return "the thumbnail could not be encoded";
    }
    const int error = WriteWhole(file, bytes);
    return error == 0 ? std::string() : std::strerror(error);
}

// Why a preview showed nothing: the source gone or unreadable since the
// start, or that it holds no page or image. Nothing when the run has said
// it already (the password the file needs, or its own messages).
std::optional<std::string> NothingRecoveredReason(const fs::path& source, bool runSaidWhy)
{
    // Checked before runSaidWhy, so a source that vanished during the run is named even when the
    // run left messages of its own.
    if (const auto problem = SourceProblem(source))
        return "nothing could be recovered: " + *problem;
    if (runSaidWhy || PasswordShortfall(source, TheRecoveryJob().m_strPassword))
        return std::nullopt;
    return "nothing could be recovered: no page or image was found";
}

// Renames the finished part file over the output file; the reason when it
// cannot.
std::string PutInPlace(const fs::path& output, const fs::path& file, const fs::path& part)
{
    // Whatever took the name while the repair ran is refused as before it.
    const OutputPlace now = ResolveOutputFile(output);
    // The output is resolved a second time and must give the same path. If a link at the output
    // was pointed from a.pdf to b.pdf meanwhile, the paths differ without a problem text, and the
    // message says "changed while the repair ran".
    if (now.path != file) {
        const std::string change = now.problem.empty() ? "changed" : now.problem;
        return QuotedName(output.native()) + " " + change + " while the repair ran";
    }
    std::error_code error;
    // A rename replaces an existing output in one step, so another program sees either the old
    // file or the complete new one.
    fs::rename(part, file, error);
    return error ? "cannot be written: " + error.message() : std::string();
}

// Tells whether two paths name one file, even through links or different spellings. It guards
// sources from being overwritten by the output or the report.
bool SamePlace(const fs::path& a, const fs::path& b)
{
    std::error_code error;
    // This compares the files themselves, so hard links and symbolic links count as the same
    // place. It cannot confirm a match for files that do not exist, which the path comparison
    // below covers.
    if (fs::equivalent(a, b, error))
        return true;
    // The existing part of the path is resolved and the rest only tidied, so x/./r.pdf and x/r.pdf
    // come out equal even when r.pdf is missing.
    const fs::path left = fs::weakly_canonical(fs::absolute(a, error), error);
    const fs::path right = fs::weakly_canonical(fs::absolute(b, error), error);
    // A path that could not be resolved is empty; without this test two failures would count as
    // the same place.
    return !left.empty() && left == right;
}

// Opens the report the request names; false, after saying why, when it
// cannot be written.
bool OpenReport(const CliRequest& request, const std::vector<fs::path>& sources, CliOutput& out,
                RecoveryReport& report)
{
    if (!request.report)
        return true;
    // Opening empties the file: never a source.
    for (const fs::path& source : sources) {
        // A lone "-" means standard output, not a file of that name, so it is not compared with
        // the sources.
        if (*request.report != "-" && SamePlace(*request.report, source)) {
            Error(*request.report, "is a source; the report never replaces one");
            return false;
        }
    }
    const std::optional<std::string> problem = report.Open(*request.report, out.results);
    if (problem)
        Error(*request.report, *problem);
    return !problem;
}

// What the tool says of a file of a save as it ends: its result, or why it
// was not repaired, and what it lacks.
void SayFileEnded(ProgressDisplay& display, const SaveFileResult& file)
{
    // The branch for a failed file with an output must come before the plain failure, or the kept
    // file would never be mentioned. A file that was not started gets no line from this chain.
    if (file.outcome == SaveOutcome::Repaired)
        display.Say(QuotedName(file.source.native()) + ": repaired, " + std::to_string(file.facts.pages) +
                    (file.facts.pages == 1 ? " page" : " pages"));
    else if (file.outcome == SaveOutcome::Failed && !file.outputFile.empty())
        display.Warn(
            ErrorLine(file.source, "not repaired: " + file.reason + "; " + KeptWithoutPages(file.facts, file.outputFile)));
    else if (file.outcome == SaveOutcome::Failed)
        display.Warn(ErrorLine(file.source, "not repaired: " + (file.reason.empty() ? std::string("the repair failed")
                                                                                    : file.reason)));
    else if (file.outcome == SaveOutcome::Stopped)
        display.Warn(ErrorLine(file.source, "not repaired: stopped"));
    // Printed whatever the outcome, so a repaired file can still be followed by warnings about
    // what it lacks.
    for (const std::string& leftOut : file.leftOut)
        display.Warn(ErrorLine(file.source, leftOut));
}

// Starts the run's flag unless a stop came first.
void StartRunning()
{
    // Storing 1 regardless would let a run begin after the user had already asked for a stop
    // during the checks.
    ProcessRunningFlag().store(StopWasRequested() ? 0 : 1);
}

// Presents a vector of paths as the list of files that a save run reads through TheRecoveryJob.
class FileList : public FileListSource {
public:
    explicit FileList(const std::vector<fs::path>& files) : m_files(files) {}
    int GetItemCount() const override { return static_cast<int>(m_files.size()); }
    // An index out of range throws; a negative one becomes a huge unsigned number and throws as
    // well.
    std::string GetItemText(int index) const override { return m_files.at(static_cast<size_t>(index)).native(); }

private:
    // Only a reference, so the vector must outlive this object.
    const std::vector<fs::path>& m_files;
};

// A private scratch folder for the preview, removed with the object, so that
// the command never touches the wizard's own scratch folder.
class PrivateScratch {
public:
    PrivateScratch() : m_work(MakeToolScratchFolder()) {}
    ~PrivateScratch()
    {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        if (!m_work.path.empty())
            fs::remove_all(m_work.path, ignored);
    }
    // Empty when no folder could be made, which the caller tests. Adding the slash to an empty
    // path would yield "/", the root folder.
    fs::path Folder() const { return m_work.path.empty() ? fs::path() : fs::path(m_work.path.native() + "/"); }

private:
    WorkInProgress m_work;
};

}  // namespace

// Repairs one file into a part file and renames it over the output. Success and a kept file
// without pages return early; every failure or stop after the part file is made ends in the shared
// cleanup at the bottom.
int RunRepairCommand(const CliRequest& request, CliOutput& out)
{
    ProgressDisplay& display = out.display;
    const fs::path& input = request.input;
    const fs::path& output = request.output;
    RecoveryReport report;
    // Opened before the other checks, so that each refusal below can still write its line.
    if (!OpenReport(request, {input}, out, report))
        return kExitUsage;
    const auto start = std::chrono::steady_clock::now();
    // Measures up to the moment of the call, so each report line carries the time spent until
    // then.
    auto seconds = [&start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // Whatever keeps the source from being repaired gives its report line.
    auto refuse = [&](const fs::path& named, const std::string& problem, int status) {
        Error(named, problem);
        // The report line belongs to the input, so a problem with another path has to name that
        // path in the reason.
        const std::string reason = named == input ? problem : QuotedName(named.native()) + " " + problem;
        report.Write({input, {}, "failed", reason, request.recoveryMode, {}, seconds()});
        return status;
    };
    if (const auto problem = SourceProblem(input))
        return refuse(input, *problem, kExitNotRepaired);
    // Tested before any part file is made, and through links, so a link to the source is refused
    // too.
    if (SamePlace(input, output))
        return refuse(output, "is the source itself; the source is never overwritten", kExitUsage);
    const OutputPlace target = ResolveOutputFile(output);
    if (target.path.empty())
        return refuse(output, target.problem, target.badArgument ? kExitUsage : kExitNotRepaired);
    // What a killed repair left beside the output goes first.
    RemoveLeftovers(target.path.parent_path().empty() ? fs::path(".") : target.path.parent_path());
    WorkInProgress partFile;
    int cause = 0;
    {
        // The scope covers both making the part file and registering it for removal. A quit
        // between the two would leave a file nobody removes.
        const StopSignalsHeld held;
        partFile = MakePartFile(target.path);
        // Saved at once, since any later call may overwrite errno.
        cause = errno;
        SetFileToRemoveOnQuit(partFile.path);
    }
    const fs::path& part = partFile.path;
    if (part.empty())
        return refuse(output, std::string("cannot be written: ") + std::strerror(cause), kExitNotRepaired);

    CliPageView view(display);
    display.SetFile(input.native());
    StartRunning();
    RepairResult result;
    try {
        // Mode 2 selects the Advanced engine; any other value runs the Standard one.
        result = request.recoveryMode == 2 ? RunAdvancedSave(view, input, part) : RunStandardSave(view, input, part);
    } catch (const std::exception& exception) {
        // Turned into an ordinary failure so that the part file is still removed and the report
        // still gets its line.
        result = {false, std::string("the repair ended with an error: ") + exception.what(), {}, {}};
    }
    // Must be read before the flag is cleared on the next line, or a run that finished would look
    // stopped.
    const bool stopped = StopWasRequested() || !IsProcessRunning();
    ProcessRunningFlag().store(0);
    display.Clear();

    // A stop wins even over a completed repair: the part file is then discarded and the output
    // stays untouched.
    if (result.repaired && !stopped) {
        const std::string problem = PutInPlace(output, target.path, part);
        if (problem.empty()) {
            // The part file now lives under the output's name, so there is nothing left to remove
            // on a quit.
            SetFileToRemoveOnQuit({});
            // When the report goes to standard output, this line is left out so that the stream
            // holds only report lines.
            if (!report.IsStandardOutput())
                PrintRepaired(out.results, output);
            std::string lacking;
            // Each shortfall is its own error line, while the report joins them with "; " in a
            // single reason.
            for (const std::string& leftOut : result.leftOut) {
                Error(input, leftOut);
                lacking += (lacking.empty() ? "" : "; ") + leftOut;
            }
            report.Write({input, output, "repaired", lacking, request.recoveryMode, result.facts, seconds()});
            // The file is in place, but one that lacks something still gives status 1.
            return result.leftOut.empty() ? kExitRepaired : kExitNotRepaired;
        }
        // Falls through to the cleanup below, which removes the part file and reports this
        // problem.
        result = {false, problem, {}, {}};
    }
    if (result.keepOutput && !stopped) {
        // No page, but objects a user may want: the file is kept, and the run failed.
        const std::string problem = PutInPlace(output, target.path, part);
        if (problem.empty()) {
            SetFileToRemoveOnQuit({});
            Error(input, "not repaired: " + result.reason + "; " + KeptWithoutPages(result.facts, output));
            // The status is "failed", yet the line carries the output and its facts because a file
            // was kept.
            report.Write({input, output, "failed", result.reason, request.recoveryMode, result.facts, seconds()});
            return kExitNotRepaired;
        }
        result = {false, problem, {}, {}};
    }
    std::error_code error;
    // Removed first and unregistered second, so a quit between the two still finds the file
    // registered.
    fs::remove(part, error);
    SetFileToRemoveOnQuit({});
    if (stopped) {
        Error(input, "not repaired: stopped");
        report.Write({input, {}, "stopped", "stopped while it was repaired", request.recoveryMode, {}, seconds()});
        // A signal gives 128 plus its number, such as 130 for Ctrl+C; a run that ended its flag in
        // another way gives 1.
        return StopWasRequested() ? StoppedExitStatus() : kExitNotRepaired;
    }
    const std::string reason = result.reason.empty() ? std::string("the repair failed") : result.reason;
    Error(input, "not repaired: " + reason);
    report.Write({input, {}, "failed", reason, request.recoveryMode, {}, seconds()});
    return kExitNotRepaired;
}

int RunSaveCommand(const CliRequest& request, CliOutput& out)
{
    ProgressDisplay& display = out.display;
    const auto start = std::chrono::steady_clock::now();
    std::error_code error;
    // The destination has to exist already; this command does not create it. The error code
    // overload makes a failed lookup count as no folder instead of throwing.
    if (request.destination && !fs::is_directory(*request.destination, error)) {
        Error(*request.destination, fs::exists(*request.destination, error) ? "is not a folder" : "is not an existing folder");
        return kExitUsage;
    }
    // The callback lets a stop end the search. The list is needed before the report is opened,
    // since the report must not replace any source in it.
    const SaveSources sources = GatherSaveSources(request.files, [] { return !StopWasRequested(); });
    RecoveryReport recoveryReport;
    if (!OpenReport(request, sources.files, out, recoveryReport))
        return kExitUsage;
    // A folder with a problem does not hold up the files found elsewhere, but it rules out exit
    // status 0 at the end.
    for (const auto& [folder, problem] : sources.problems)
        Error(folder, problem);

    SaveRunReport report;
    if (StopWasRequested()) {
        // Stopped while the folders were searched: what was found is not started.
        for (const fs::path& file : sources.files)
            report.files.push_back({file, {}, SaveOutcome::NotStarted, {}, {}, request.recoveryMode, {}, 0});
    } else if (!sources.files.empty()) {
        FileList list(sources.files);
        // The job holds a plain pointer to this local list, so it is reset after the run, before
        // the list goes out of scope.
        TheRecoveryJob().m_pFileListCtrl = &list;
        SavePageState page;
        page.m_nRecoveryMode = request.recoveryMode;
        // Kind 2 stands for several files and 1 for a single one; the count after folders are
        // searched decides, so a folder with one PDF is kind 1.
        page.m_nSourceKind = sources.files.size() > 1 ? 2 : 1;
        page.m_strSourcePath = sources.files.front();

        CliPageView view(display);
        // The options are handed over as the states of the save page's controls, because the
        // worker takes a page view rather than a request.
        view.SetChecked(SaveControl::kBesideSource, request.besideSource);
        view.SetChecked(SaveControl::kImages, request.images);
        view.SetChecked(SaveControl::kText, request.text);
        if (request.destination)
            view.SetControlText(SaveControl::kDestination, request.destination->native());
        if (page.m_nSourceKind == 1)
            display.SetFile(page.m_strSourcePath.native());

        SaveRunOptions options;
        // Zero means that --jobs was not given, and the number of usable processors is taken
        // instead.
        options.jobs = request.jobs > 0 ? request.jobs : static_cast<int>(UsableProcessors());
        // Report line and message are produced as each file ends, not gathered until the whole run
        // is over.
        options.onFileDone = [&recoveryReport, &display](const SaveFileResult& file) {
            recoveryReport.Write(ReportLineOf(file));
            SayFileEnded(display, file);
        };
        report = SaveWorkerProc(page, view, SystemClock, options);
        TheRecoveryJob().m_pFileListCtrl = nullptr;
        display.Clear();
    }

    // Files that ended already have their report line from onFileDone; only those never started
    // still need one here.
    for (const SaveFileResult& file : report.files) {
        if (file.outcome == SaveOutcome::NotStarted)
            recoveryReport.Write(ReportLineOf(file));
        else if (file.outcome == SaveOutcome::Repaired && !recoveryReport.IsStandardOutput())
            PrintRepaired(out.results, file.outputFile);
    }
    std::fflush(out.results);
    display.Say(SaveSummary(report, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()));
    if (StopWasRequested())
        return StoppedExitStatus();
    // Finding no file at all is not success: a folder without PDF files ends with status 1.
    return report.Complete() && sources.problems.empty() && !sources.files.empty() ? kExitRepaired : kExitNotRepaired;
}

// Runs the preview in a private scratch folder and copies its thumbnails to the requested folder
// as PNG files, then prints how many were written.
int RunPreviewCommand(const CliRequest& request, CliOutput& out)
{
    ProgressDisplay& display = out.display;
    const fs::path& input = request.input;
    const fs::path& folder = request.output;
    if (const auto problem = SourceProblem(input)) {
        Error(input, *problem);
        return kExitNotRepaired;
    }
    const OutputPlace place = PrepareOutputFolder(folder);
    if (place.path.empty()) {
        Error(folder, place.problem);
        return place.badArgument ? kExitUsage : kExitNotRepaired;
    }
    std::error_code error;
    PrivateScratch scratch;
    if (scratch.Folder().empty()) {
        Error(fs::temp_directory_path(error), "no scratch folder can be made in it");
        return kExitNotRepaired;
    }

    PreviewPageState page;
    page.m_strSourcePath = input;
    page.m_nRecoveryMode = request.recoveryMode;
    page.m_strScratchFolder = scratch.Folder();
    CliPageView view(display);
    display.SetFile(input.native());
    StartRunning();
    PreviewWorkerProc(page, view);
    display.Clear();

    // A source without any PDF object fails as its repair does (the run's
    // own message says the same in the wizard's words).
    if (!page.m_strFailure.empty() && !StopWasRequested()) {
        // A count is printed on this path too, so a script that reads the output gets a number
        // after any completed run.
        std::fprintf(out.results, "0\n");
        std::fflush(out.results);
        Error(input, "not repaired: " + page.m_strFailure);
        return kExitNotRepaired;
    }
    // What the run left out and why (pages or images past the library's limits).
    for (const std::string& message : view.Messages())
        Error(input, message);
    int written = 0;
    int failed = 0;
    std::vector<std::string> causes;   // each said once: a full disk refuses every later file too
    for (const CliPageView::Item& item : view.Items()) {
        // An item without a valid image is skipped and not counted as a failure, but the
        // comparison at the end still notices it.
        if (item.image < 0 || item.image >= static_cast<int>(view.Images().size()))
            continue;
        const fs::path file = folder / (item.text + ".png");
        const std::string cause = SavePng(view.Images()[static_cast<size_t>(item.image)], file);
        if (cause.empty()) {
            ++written;
            continue;
        }
        ++failed;
        // If a full disk refuses 50 thumbnails, this prints one line with the cause, and the total
        // of 50 follows after the loop.
        if (std::find(causes.begin(), causes.end(), cause) == causes.end()) {
            Error(file, "cannot be written: " + cause);
            causes.push_back(cause);
        }
    }
    if (failed > 1)
        Error(folder, std::to_string(failed) + " thumbnails could not be written");
    std::fprintf(out.results, "%d\n", written);
    std::fflush(out.results);
    if (StopWasRequested()) {
        Error(input, "stopped; " + std::to_string(written) + " thumbnails were written");
        return StoppedExitStatus();
    }
    if (failed > 0)
        return kExitNotRepaired;
    if (written == 0) {
        // When nothing was written, the reason is given only if neither a message nor a missing
        // password has explained it.
        if (const auto reason = NothingRecoveredReason(input, !view.Messages().empty()))
            Error(input, *reason);
        return kExitNotRepaired;
    }
    // Every listed item must have become a file: 9 written out of 10 listed gives status 1 even
    // though no write failed.
    return written == static_cast<int>(view.Items().size()) ? kExitRepaired : kExitNotRepaired;
}
