#pragma once
// A wizard page that hosts a preview or save run: the page side of PageView.
// The runs call it from their worker thread; every call is carried out by the
// UI thread before it returns (and directly when made on the UI thread).
#include "jobs/PageView.h"
#include "ui/WizardPage.h"

#include <atomic>
#include <cstdint>

inline constexpr const char* kNoViewer = "No PDF viewer could open the preview. It is saved as:\n";

class RunPage : public WizardPage, public PageView {
    Q_OBJECT
public:
    RunPage(int dialogId, QWidget* owner);

    void ShowControl(int id, bool show) override;
    void EnableControl(int id, bool enable) override;
    void SetControlText(int id, const std::string& text) override;
    std::string GetControlText(int id) override;
    bool IsChecked(int id) override;
    void SetProgressRange(int id, int low, int high) override;
    void SetProgressPos(int id, int pos) override;

    // Pages without a thumbnail list ignore the list calls.
    void DeleteAllListItems() override {}
    int GetListItemCount() override { return 0; }
    void InsertListItem(int, const std::string&, int) override {}
    void ClearImageList() override {}
    int GetImageCount() override { return 0; }
    void AddImage(const QImage&) override {}
    void AttachImageList() override {}

    bool AskYesNo(const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    void ShowDetailedMessage(const std::string& text, const std::string& details) override;
    void OpenWithViewer(const std::filesystem::path& file) override;

    // Engines report progress often; a value equal to the last one shown is
    // dropped before it crosses to the UI thread.
    void SendMessage(uint32_t message, uint64_t wParam, int64_t lParam) override;

    // The Stop command of the preview and save pages.
    void StopCommand();

private:
    std::atomic<int64_t> m_lastProgress{-1};
};
