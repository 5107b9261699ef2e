#pragma once
// The preview page: starts the preview run as it opens, shows its progress,
// then the thumbnails of the repaired file's pages and images. Leads on to
// the save page.
#include "jobs/ControlIds.h"
#include "jobs/PageState.h"
#include "ui/RunPage.h"

#include <memory>

class BatchedListFill;
class QListWidget;
class ThumbnailList;

class CVarkelPDFFilePreviewDlg : public RunPage, public PreviewPageState {
    Q_OBJECT
public:
    explicit CVarkelPDFFilePreviewDlg(QWidget* owner);
    ~CVarkelPDFFilePreviewDlg() override;

    // Starts a fresh preview run on this page.
    void StartRun();

    // The save page went back: the preview runs again from the start.
    void Returned() override { StartRun(); }

    void DeleteAllListItems() override;
    int GetListItemCount() override;
    void InsertListItem(int index, const std::string& text, int image) override;
    void ClearImageList() override;
    int GetImageCount() override;
    void AddImage(const QImage& thumbnail) override;
    // Keeps only the file, when there is one: the list loads what it shows.
    void AddStoredImage(const QImage& thumbnail, const std::filesystem::path& stored) override;
    void AttachImageList() override;

protected:
    QString BusyRefusal() const override;

private:
    void OnShowPreview();
    void OnHome();
    void OnBack();
    void OnNext();

    QListWidget* m_pList = nullptr;
    std::unique_ptr<BatchedListFill> m_fill;
    std::shared_ptr<ThumbnailList> m_imageList;
    bool m_bImageListAttached = false;
};

inline constexpr const char* kPreviewBusy = "Please wait for the running process.";
