/*
 * Builds the preview page and gives the preview run its way to fill it. The constructor sets up
 * the controls, copies the source path and mode from the job and starts the run, handing it this
 * page. The list and image calls pass through OnUiThread, so the widgets are touched on one
 * thread. Items and thumbnails are matched by index: images are appended to the image list,
 * AttachImageList switches icons on, and items inserted after that can show one.
 */
#include "pages/CVarkelPDFFilePreviewDlg.h"

#include "jobs/PreviewExport.h"
#include "jobs/PreviewRun.h"
#include "jobs/ScratchFolder.h"
#include "pages/BatchedListFill.h"
#include "pages/ThumbnailList.h"
#include "runstate/RecoveryJob.h"
#include "ui/FileChooser.h"
#include "ui/ImageButton.h"
#include "ui/PathText.h"
#include "ui/UiThread.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QStandardPaths>

#include <system_error>

using namespace PreviewControl;

CVarkelPDFFilePreviewDlg::CVarkelPDFFilePreviewDlg(QWidget* owner)
    : RunPage(162, owner), m_imageList(std::make_shared<ThumbnailList>())
{
    AddHomeButton();
    AddBackButton(251);
    AddNextButton(310);
    AddCloseButton(370);

    // Stop takes the same place as Next, at 310, so the two are meant to be shown in turn.
    AddStopButton(kStop, 310, "Stop the running process.");
    // Shown, unlike the original layout: the export is useful and harmless
    // (it stays disabled until a run has ended).
    AddImageButton(kShowPreview, "Show preview in PDF viewer", Dlu(235, 14, 120, 18), 173, 174,
                   "Click Show preview in PDF viewer button to see preview of repaired PDF file.")
        ->setEnabled(false);

    m_pList = new QListWidget(this);
    m_pList->setObjectName(QString::number(kList));
    m_pList->setGeometry(Dlu(8, 45, 413, 169));
    m_pList->setViewMode(QListView::IconMode);
    m_pList->setFlow(QListView::LeftToRight);
    m_pList->setWrapping(true);
    m_pList->setResizeMode(QListView::Adjust);
    m_pList->setMovement(QListView::Static);
    m_pList->setIconSize(QSize(200, 200));
    m_pList->setSpacing(6);
    // Every item is a 200 x 200 thumbnail over a short label: one size, so
    // the list lays out a hundred thousand items without asking each.
    m_pList->setUniformItemSizes(true);
    // Items reach the list through this object, which may still hold some back; GetListItemCount
    // flushes it before counting.
    m_fill = std::make_unique<BatchedListFill>(m_pList);

    // The bar covers 220 to 230 and the total label and count begin at 223, so they share one
    // strip and would overlap if shown together.
    AddProgressBar(kProgress, Dlu(8, 220, 415, 10))->hide();
    AddLabel(kTotalLabel, "Total images found:", Dlu(9, 223, 64, 8))->hide();
    AddLabel(kCount, QString(), Dlu(86, 223, 39, 11))->hide();
    AddLabel(kStatus, QString(), Dlu(12, 235, 235, 9))->hide();

    // Must be set before StartRun below, because the run is handed this page along with its state.
    m_strSourcePath = TheRecoveryJob().m_strSourcePath;
    m_nRecoveryMode = TheRecoveryJob().m_nRecoveryMode;

    connect(Control<QPushButton>(kStop), &QPushButton::clicked, this, &RunPage::StopCommand);
    connect(Control<QPushButton>(kShowPreview), &QPushButton::clicked, this, &CVarkelPDFFilePreviewDlg::OnShowPreview);
    connect(Control<QPushButton>(CommonId::kHome), &QPushButton::clicked, this, &CVarkelPDFFilePreviewDlg::OnHome);
    connect(Control<QPushButton>(CommonId::kBack), &QPushButton::clicked, this, &CVarkelPDFFilePreviewDlg::OnBack);
    connect(Control<QPushButton>(CommonId::kNext), &QPushButton::clicked, this, &CVarkelPDFFilePreviewDlg::OnNext);

    StartRun();
}

// Defined here because the unique_ptr member needs the complete BatchedListFill, which the header
// only forward-declares.
CVarkelPDFFilePreviewDlg::~CVarkelPDFFilePreviewDlg() = default;

void CVarkelPDFFilePreviewDlg::StartRun()
{
    StartPreviewRun(*this, *this);
}

QString CVarkelPDFFilePreviewDlg::BusyRefusal() const
{
    return TheRecoveryJob().m_nProcessRunning.load() == 1 ? QString::fromLatin1(kPreviewBusy) : QString();
}

void CVarkelPDFFilePreviewDlg::OnShowPreview()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // The callback holds `desktop` by reference, so it may be called only while this method is
    // still running. A cancelled chooser gives an empty folder, passed on as no value rather than
    // as an empty path.
    ExportPreviewCopy(*this, *this, [this, &desktop](const std::string& title) -> std::optional<std::filesystem::path> {
        const QString folder = Chooser().ChooseFolder(this, QString::fromStdString(title), desktop);
        if (folder.isEmpty())
            return std::nullopt;
        return ToPath(folder);
    });
    QApplication::restoreOverrideCursor();
}

void CVarkelPDFFilePreviewDlg::OnHome()
{
    if (RefusedWhileBusy())
        return;
    ClearScratchFolder();
    emit HomeRequested();
}

void CVarkelPDFFilePreviewDlg::OnBack()
{
    if (RefusedWhileBusy())
        return;
    ClearScratchFolder();
    m_fill->Clear();
    emit BackRequested();
}

void CVarkelPDFFilePreviewDlg::OnNext()
{
    // The save run repairs from the source again; the preview's files go.
    std::error_code error;
    // std::filesystem::remove deletes a directory only when it is empty, so the contents go first.
    // The error code keeps a failed removal from throwing, and Done is still reported.
    if (!m_strScratchFolder.empty()) {
        EmptyFolder(m_strScratchFolder);
        std::filesystem::remove(m_strScratchFolder, error);
    }
    emit Done();
}

// Leaves the images alone. Items find their thumbnail by index in the shared list, so old items
// kept across ClearImageList would show whatever new image gets their number.
void CVarkelPDFFilePreviewDlg::DeleteAllListItems()
{
    OnUiThread(this, [this] { m_fill->Clear(); });
}

int CVarkelPDFFilePreviewDlg::GetListItemCount()
{
    // A run reads the count last of all: the list it shows is then whole.
    return OnUiThread(this, [this] {
        m_fill->Flush();
        return m_fill->Count();
    });
}

// With three images attached, image 2 gives an item with a thumbnail, while 3 or -1 gives a plain
// text item. The lambda captures the arguments by reference, which relies on OnUiThread finishing
// the work before it returns.
void CVarkelPDFFilePreviewDlg::InsertListItem(int index, const std::string& text, int image)
{
    OnUiThread(this, [&, this] {
        const QString label = QString::fromStdString(text);
        auto* item = m_bImageListAttached && image >= 0 && image < m_imageList->Count()
                         ? new ThumbnailItem(label, m_imageList, image)
                         : new QListWidgetItem(label);
        m_fill->Insert(index, item);
    });
}

void CVarkelPDFFilePreviewDlg::ClearImageList()
{
    OnUiThread(this, [this] {
        m_imageList->Clear();
        m_bImageListAttached = false;
    });
}

// Also the index the next added image will get, since images are appended.
int CVarkelPDFFilePreviewDlg::GetImageCount()
{
    return OnUiThread(this, [this] { return m_imageList->Count(); });
}

void CVarkelPDFFilePreviewDlg::AddImage(const QImage& thumbnail)
{
    OnUiThread(this, [&, this] { m_imageList->AddImage(thumbnail); });
}

// Adds exactly one entry either way, so image numbers stay in step whether or not a file was
// stored.
void CVarkelPDFFilePreviewDlg::AddStoredImage(const QImage& thumbnail, const std::filesystem::path& stored)
{
    if (stored.empty())
        AddImage(thumbnail);
    else
        OnUiThread(this, [&, this] { m_imageList->AddFile(stored); });
}

// Affects later insertions only; items already inserted as plain text stay so.
void CVarkelPDFFilePreviewDlg::AttachImageList()
{
    OnUiThread(this, [this] { m_bImageListAttached = true; });
}
