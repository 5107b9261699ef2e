#pragma once
// The recovery job: what the pages collect before any work is done, and the
// process-wide running flag that is both the "busy" marker and the stop request.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

// The multiple-files list as the save run sees it: item texts are source paths.
class FileListSource {
public:
    virtual ~FileListSource() = default;
    virtual int GetItemCount() const = 0;
    virtual std::string GetItemText(int index) const = 0;
};

struct RecoveryJob {
    std::atomic<int32_t> m_nProcessRunning{0};   // 1 while a run works; Stop sets 0
    FileListSource* m_pFileListCtrl = nullptr;    // list page's list (source kind 2)
    int32_t m_nSourceKind = 0;                    // 1 single file, 2 multiple files
    int32_t m_nRecoveryMode = 0;                  // 1 Standard, 2 Advanced
    std::filesystem::path m_strSourcePath;        // single source; empty for a list
    std::string m_strPassword;                    // opens encrypted sources; empty: none given
};

// The one job of the process, as the application object holds it.
RecoveryJob& TheRecoveryJob();

// The flag every engine loop polls; engines reach it only through here.
std::atomic<int32_t>& ProcessRunningFlag();

inline bool IsProcessRunning() { return ProcessRunningFlag().load() != 0; }

inline constexpr const char* kStopQuestion = "Are you sure to stop the running process?";

// Asks the user a Yes/No question; true means Yes.
using YesNoPrompt = std::function<bool(const std::string& question)>;

// The Stop command of the preview and save pages: asks only while a run works,
// and on Yes clears the flag; the worker notices the stop by itself.
void OnStopProcess(RecoveryJob& job, const YesNoPrompt& ask);
