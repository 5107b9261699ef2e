#pragma once
// The save run: for the single source or every file of the job's list, a new
// folder named after the time and the source, the repaired file in it, the
// extracted images and text when asked for, and a completion message that
// says what was and was not repaired. A save never replaces a file: when the
// stamped folder exists, it makes the first free numbered copy
// ("...REPORT.PDF(2)/"), and every message names the path actually written.
//
// Every PageView call of the run comes from the worker thread; the job's file
// list (TheRecoveryJob().m_pFileListCtrl) is read from it as well.
#include "jobs/OutputNaming.h"
#include "jobs/PageState.h"
#include "jobs/PageView.h"
#include "jobs/RecoveryReport.h"
#include "runstate/RepairFacts.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

inline constexpr const char* kSaveSuccessMessage =
    "Recovery for selected PDF file has been completed successfully.";

enum class SaveOutcome {
    Repaired,     // the repaired file was written
    Failed,       // the source could not be read or repaired
    Stopped,      // the stop request came while this file was worked on
    NotStarted,   // the stop request ended the list before this file
};

struct SaveFileResult {
    std::filesystem::path source;
    std::filesystem::path outputFile;    // the file written; empty when none was
    SaveOutcome outcome = SaveOutcome::NotStarted;
    std::string reason;                  // why it failed, when known
    std::vector<std::string> leftOut;    // extras asked for but not saved, with why
    int mode = 0;                        // 1 Standard, 2 Advanced
    RepairFacts facts;                   // what the repair found; set when it was repaired
    double seconds = 0;                  // the time spent on this file
};

struct SaveRunReport {
    std::vector<SaveFileResult> files;
    bool stopped = false;
    std::filesystem::path reportFile;    // the report file written; empty when none
    std::string reportProblem;           // why the report file could not be written

    bool EveryFileRepaired() const;
    // Every file repaired and every extra asked for saved.
    bool Complete() const;
};

// The message the page shows at the end, a few lines however long the list:
// the success text only when the run is complete, otherwise what went wrong
// and, for a list, how many files ended each way; for a single source, where
// it was written or why it was not.
std::string CompletionMessage(const SaveRunReport& report);

// For a list, every file on a line of its own: "source → output, pages,
// outcome", or why it was not repaired. Empty for a single source.
std::string CompletionDetails(const SaveRunReport& report);

// The recovery report's line of one file.
ReportLine ReportLineOf(const SaveFileResult& file);

// Starts SaveWorkerProc on a worker thread; state and view must outlive it.
// The page makes Save unavailable before it calls this.
void StartSaveRun(SavePageState& page, PageView& view);

// How a save run spreads its files: `jobs` files at once (each on a thread of
// its own, with the page's progress bar showing files done), and who hears of
// each file as it ends (from the thread that worked on it, one at a time).
struct SaveRunOptions {
    int jobs = 1;
    std::function<void(const SaveFileResult&)> onFileDone;
    // A list saved into one destination folder leaves its recovery report
    // there (ReportFileName), and the completion message names it.
    bool reportInDestination = false;
};

// The report a list leaves in its destination folder: named to come first
// in the folder, "00-pagewright-report-DEC-14-2026(01-27-02-PM).jsonl".
std::string ReportFileName(const std::string& stamp);

// The whole save run, ending with the completion message. Nothing escapes it.
// The clock stamps the output folders.
SaveRunReport SaveWorkerProc(SavePageState& page, PageView& view, const StampClock& clock = SystemClock,
                             const SaveRunOptions& options = {});

// The repair of one source into one output file with the page as notify
// window; they set the save page's progress and status as they go.
struct RepairResult {
    bool repaired = false;
    std::string reason;                  // why not, when known
    std::vector<std::string> leftOut;    // what a repaired file lacks, with why
    RepairFacts facts;
    // Not repaired, yet the file written holds objects a user may want
    // (images, fonts, text): it is kept all the same.
    bool keepOutput = false;
};

inline constexpr const char* kNoPageReason = "no page could be recovered";
// A source whose size or content moved while it was repaired: what was
// written could mix two files, so it is no repair.
inline constexpr const char* kSourceChangedReason = "the source file changed while it was repaired";

// "12 objects kept in OUTPUT": what a file kept without pages holds.
std::string KeptWithoutPages(const RepairFacts& facts, const std::filesystem::path& output);
RepairResult RunStandardSave(PageView& view, const std::filesystem::path& source,
                             const std::filesystem::path& outputFile);
RepairResult RunAdvancedSave(PageView& view, const std::filesystem::path& source,
                             const std::filesystem::path& outputFile);

// Enables or disables the destination and option controls; the destination
// stays disabled while "beside the source" is checked.
void EnableSaveControls(PageView& view, bool enable);
