#pragma once
// The page that the runs drive when they run in the terminal: the controls
// are plain values, the progress and status go to a ProgressDisplay, and the
// list keeps its thumbnails so that the preview can write them out: as the
// file the run stored when there is one, so that a long document's
// thumbnails wait on disk rather than in memory.
#include "cli/ProgressDisplay.h"
#include "jobs/PageView.h"

#include <map>
#include <string>
#include <vector>

class CliPageView : public PageView {
public:
    explicit CliPageView(ProgressDisplay& display) : m_display(display) {}

    void SetChecked(int id, bool checked) { m_checked[id] = checked; }

    void ShowControl(int id, bool show) override;
    void EnableControl(int, bool) override {}
    void SetControlText(int id, const std::string& text) override;
    std::string GetControlText(int id) override;
    bool IsChecked(int id) override;
    void SetProgressRange(int id, int low, int high) override;
    void SetProgressPos(int id, int pos) override;

    void DeleteAllListItems() override { m_items.clear(); }
    int GetListItemCount() override { return static_cast<int>(m_items.size()); }
    void InsertListItem(int index, const std::string& text, int image) override;
    void ClearImageList() override { m_images.clear(); }
    int GetImageCount() override { return static_cast<int>(m_images.size()); }
    void AddImage(const QImage& thumbnail) override { m_images.push_back({thumbnail, {}}); }
    void AddStoredImage(const QImage& thumbnail, const std::filesystem::path& stored) override;
    void AttachImageList() override {}

    bool AskYesNo(const std::string&) override { return false; }
    void ShowMessage(const std::string& text) override { m_messages.push_back(text); }
    void OpenWithViewer(const std::filesystem::path&) override {}

    struct Item {
        std::string text;
        int image = 0;
    };
    // A thumbnail: its stored file, or the image itself when none was stored.
    struct Thumbnail {
        QImage image;
        std::filesystem::path stored;
    };
    const std::vector<Item>& Items() const { return m_items; }
    const std::vector<Thumbnail>& Images() const { return m_images; }
    const std::vector<std::string>& Messages() const { return m_messages; }

private:
    void KeepStopped();

    ProgressDisplay& m_display;
    std::map<int, bool> m_checked;
    std::map<int, std::string> m_texts;
    int m_listTotal = 0;
    std::vector<Item> m_items;
    std::vector<Thumbnail> m_images;
    std::vector<std::string> m_messages;
};
