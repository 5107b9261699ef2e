#pragma once
// A page for the run tests: records every call as a line of text, in order,
// keeps the controls' state, and lets a test act on any call (to stop a run
// at a chosen point, for example). Safe to drive from a worker thread.
#include "jobs/PageView.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class RecordingPageView : public PageView {
public:
    // Lines: "show N", "hide N", "enable N", "disable N", "text N value",
    // "get N", "checked N", "range N low high", "pos N value",
    // "items-cleared", "insert index text image", "images-cleared", "image",
    // "attach", "message text", "viewer path", "progress value".
    std::vector<std::string> Events() const;
    // The events without "pos", "progress", "get" and "checked" lines.
    std::vector<std::string> VisibleSteps() const;
    std::vector<std::string> TextsOf(int id) const;   // every text set on a control, in order

    bool Shown(int id) const;
    bool Enabled(int id) const;
    std::string Text(int id) const;
    std::vector<std::string> ItemTexts() const;
    std::vector<int> ItemImages() const;
    std::vector<QImage> Images() const;
    std::vector<std::string> Messages() const;
    std::vector<std::filesystem::path> Opened() const;
    std::vector<std::thread::id> CallingThreads() const;

    // Set up the page before a run (not recorded).
    void SetChecked(int id, bool checked);
    void SetText(int id, const std::string& text);

    // Runs after each recorded call, outside the lock.
    std::function<void(const std::string& event)> onEvent;

    void ShowControl(int id, bool show) override;
    void EnableControl(int id, bool enable) override;
    void SetControlText(int id, const std::string& text) override;
    std::string GetControlText(int id) override;
    bool IsChecked(int id) override;
    void SetProgressRange(int id, int low, int high) override;
    void SetProgressPos(int id, int pos) override;
    void DeleteAllListItems() override;
    int GetListItemCount() override;
    void InsertListItem(int index, const std::string& text, int image) override;
    void ClearImageList() override;
    int GetImageCount() override;
    void AddImage(const QImage& thumbnail) override;
    void AttachImageList() override;
    bool AskYesNo(const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    void OpenWithViewer(const std::filesystem::path& file) override;
    void SendMessage(uint32_t message, uint64_t wParam, int64_t lParam) override;

private:
    void Record(const std::string& event);

    mutable std::mutex m_mutex;
    std::vector<std::string> m_events;
    std::vector<std::thread::id> m_threads;
    std::map<int, bool> m_shown;
    std::map<int, bool> m_enabled;
    std::map<int, bool> m_checked;
    std::map<int, std::string> m_texts;
    struct Item {
        std::string text;
        int image;
    };
    std::vector<Item> m_items;
    std::vector<QImage> m_images;
    std::vector<std::string> m_messages;
    std::vector<std::filesystem::path> m_opened;
};
