#pragma once
// The page as the preview and save runs see it. The runs drive controls by
// their ids; the wizard implements this with blocking queued calls to the UI
// thread, the command-line tool and the tests with plain objects. Every call
// returns only after it took effect (the runs rely on that order).
#include "runstate/RecoveryProgress.h"

#include <QImage>

#include <filesystem>
#include <string>

class PageView : public NotifyWindow {
public:
    // Controls, addressed by their ids.
    virtual void ShowControl(int id, bool show) = 0;
    virtual void EnableControl(int id, bool enable) = 0;
    virtual void SetControlText(int id, const std::string& text) = 0;
    virtual std::string GetControlText(int id) = 0;
    virtual bool IsChecked(int id) = 0;
    virtual void SetProgressRange(int id, int low, int high) = 0;
    virtual void SetProgressPos(int id, int pos) = 0;

    // The preview page's list 1015 and its image list m_imageList.
    virtual void DeleteAllListItems() = 0;
    virtual int GetListItemCount() = 0;
    virtual void InsertListItem(int index, const std::string& text, int image) = 0;
    virtual void ClearImageList() = 0;
    virtual int GetImageCount() = 0;
    // A 200 x 200 thumbnail; white shows as transparent in the list.
    virtual void AddImage(const QImage& thumbnail) = 0;
    // The same, with the file that holds it until the scratch folder is
    // emptied (empty when it could not be written): a page that lists many
    // may keep the file rather than the image.
    virtual void AddStoredImage(const QImage& thumbnail, const std::filesystem::path&) { AddImage(thumbnail); }
    virtual void AttachImageList() = 0;

    // Message boxes with the application title as caption.
    virtual bool AskYesNo(const std::string& text) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    // A short text with a longer, scrollable one behind "Show Details...";
    // where there is no such button, the two one after the other.
    virtual void ShowDetailedMessage(const std::string& text, const std::string& details)
    {
        ShowMessage(details.empty() ? text : text + "\n" + details);
    }

    // Opens a file with the desktop's viewer (the shell's "open" verb).
    virtual void OpenWithViewer(const std::filesystem::path& file) = 0;

    // WM_RECOVERY_PROGRESS moves the main progress bar 1027 unless wParam is 0.
    void SendMessage(uint32_t message, uint64_t wParam, int64_t) override
    {
        if (message == WM_RECOVERY_PROGRESS && wParam != 0)
            SetProgressPos(kMainProgressBar, static_cast<int>(wParam));
    }

    static constexpr int kMainProgressBar = 1027;
};
