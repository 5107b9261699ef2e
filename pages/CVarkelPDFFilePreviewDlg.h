#pragma once
// The preview page: starts the preview run as it opens, shows its progress,
// then the thumbnails of the repaired file's pages and images. Leads on to
// the save page.
#include "jobs/ControlIds.h"
#include "jobs/PageState.h"
#include "ui/RunPage.h"

#include <QPixmap>
#include <QVector>

class QListWidget;

class CVarkelPDFFilePreviewDlg : public RunPage, public PreviewPageState {
    Q_OBJECT
public:
    explicit CVarkelPDFFilePreviewDlg(QWidget* owner);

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
    void AttachImageList() override;

protected:
    QString BusyRefusal() const override;

private:
    void OnShowPreview();
    void OnHome();
    void OnBack();
    void OnNext();

    QListWidget* m_pList = nullptr;
    QVector<QPixmap> m_imageList;
    bool m_bImageListAttached = false;
};

inline constexpr const char* kPreviewBusy = "Please wait for the running process.";
