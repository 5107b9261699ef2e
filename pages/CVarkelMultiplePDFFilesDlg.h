#pragma once
// The multiple-files page: builds the list of PDF files to repair, by the
// file dialog (Add files), by searching a folder tree (Search files) or by
// dropping files on it. Adding and searching run on workers of their own,
// with the page's own running flag m_nListRunning.
#include "runstate/RecoveryJob.h"
#include "ui/WizardPage.h"

#include <QStringList>

#include <atomic>
#include <cstdint>

class QTreeWidget;

class CVarkelMultiplePDFFilesDlg : public WizardPage, public FileListSource {
    Q_OBJECT
public:
    enum Id {
        kAddFiles = 1025, kSearchFiles = 1022, kRemoveFiles = 1023, kRemoveAll = 1009,
        kFileList = 1021, kCountCaption = 1028, kCount = 1029, kStatusLine = 1030,
        kProgress = 1027, kWaitLabel = 1032, kStop = 1033,
    };

    explicit CVarkelMultiplePDFFilesDlg(QWidget* owner);
    ~CVarkelMultiplePDFFilesDlg() override;

    // The list as the save run reads it (any thread).
    int GetItemCount() const override;
    std::string GetItemText(int index) const override;

    // Adds files handed over from outside (dropped, or the files the program
    // was opened with) as Add files would, on the page's worker.
    void AddGivenFiles(const QStringList& files);

    // True while an add or search worker lives (from its start to its end).
    bool IsListBusy() const { return m_nListRunning.load() == 1 || m_bWorkerAlive.load(); }

protected:
    QString BusyRefusal() const override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    enum class Origin { Chosen, Found };

    void OnAddFiles();
    void OnSearchFiles();
    void OnRemoveFiles();
    void OnRemoveAll();
    void OnBack();
    void OnNext();
    void OnStop();

    // Starts a worker unless one runs; `refusal` is shown when one does.
    bool StartListWorker(const QString& refusal, std::function<void()> work);
    void AddFilesWorker(QStringList preset);
    void SearchFilesWorker();
    void AddPaths(const QStringList& paths, Origin origin);
    bool IsNotInList(const QString& path) const;

    // Worker steps, each run by the UI thread on the worker's behalf.
    void ShowWorking();
    void ShowIdle();
    void ShowCount();

    QTreeWidget* m_pList = nullptr;
    std::atomic<int32_t> m_nListRunning{0};
    std::atomic<bool> m_bWorkerAlive{false};
    QStringList m_searchResults;
};

namespace ListTexts {
inline constexpr const char* kAddRefusal = "Please stop the running process to add file(s) in the list.";
inline constexpr const char* kSearchRefusal = "Please stop the running process to search file(s) in the selected folder.";
inline constexpr const char* kRemoveRefusal = "Please stop the running process to remove file(s) from the list.";
inline constexpr const char* kLeaveRefusal = "Please wait while process is running....";
inline constexpr const char* kEmptyList = "Please add PDF file(s) to continue the recovery process.";
inline constexpr const char* kDuplicate = "already exist in the list.";
inline constexpr const char* kNotValid = "Selected file is not valid.";
inline constexpr const char* kNothingToRemove = "No file(s) is present in the list to remove.";
inline constexpr const char* kNothingSelected = "No file(s) selected to remove.";
inline constexpr const char* kNothingToRemoveAll = "No file is present in the list to remove";
inline constexpr const char* kSearchTitle = "Select folder to search file(s)";
}  // namespace ListTexts
