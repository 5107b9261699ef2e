/*
 * Builds the wizard page that collects PDF files, filling its list from a file chooser, a folder
 * search or a drop. These all go through StartListWorker, which admits one worker at a time; the
 * worker tests paths in AddPaths and reaches the widgets through OnUiThread. Two flags steer it:
 * m_bWorkerAlive is set for the worker's whole life, while m_nListRunning is 1 during a search or
 * an adding and drops to 0 to end it. Leaving the page or removing files is refused while the list
 * is busy.
 */
#include "pages/CVarkelMultiplePDFFilesDlg.h"

#include "jobs/PdfFileSearch.h"
#include "jobs/ScratchFolder.h"
#include "runstate/WorkerThread.h"
#include "ui/FileChooser.h"
#include "ui/ImageButton.h"
#include "ui/MessagePresenter.h"
#include "ui/PathText.h"
#include "ui/Resources.h"
#include "ui/UiThread.h"

#include <QApplication>
#include <QBitmap>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QTreeWidget>

#include <system_error>

namespace fs = std::filesystem;

namespace {

// Bitmap 171 with black as its mask colour.
QIcon ListImage()
{
    QPixmap image = ResourcePixmap(171);
    image.setMask(image.createMaskFromColor(Qt::black, Qt::MaskInColor));
    return QIcon(image);
}

// The PDF files among dropped URLs (local files only).
QStringList DroppedPdfFiles(const QMimeData* data)
{
    QStringList files;
    if (data == nullptr || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        // toLocalFile gives an empty string for a URL that is not a local file, and the test below
        // drops it. Case is ignored, so "REPORT.PDF" is taken as well.
        const QString path = url.toLocalFile();
        if (!path.isEmpty() && path.endsWith(".pdf", Qt::CaseInsensitive))
            files.append(path);
    }
    return files;
}

// Qt keeps override cursors on a stack, so each set needs one restore. Doing it in the destructor
// covers the early returns of OnRemoveFiles too.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

CVarkelMultiplePDFFilesDlg::CVarkelMultiplePDFFilesDlg(QWidget* owner) : WizardPage(130, owner)
{
    using namespace ListTexts;
    AddBackButton(249);
    AddNextButton(310);
    AddStopButton(kStop, 309, "Stop the running process.");
    AddCloseButton(369);

    AddImageButton(kAddFiles, "Add files", Dlu(6, 47, 65, 18), 165, 166, "Add PDF file(s) in the list.");
    AddImageButton(kSearchFiles, "Search files", Dlu(76, 47, 65, 18), 169, 170,
                   "Search PDF file(s) in selected folder");
    AddImageButton(kRemoveFiles, "Remove files", Dlu(146, 47, 65, 18), 167, 168,
                   "Remove selected PDF file(s) from the list");
    AddImageButton(kRemoveAll, "Remove All", Dlu(216, 47, 65, 18), 149, 150, "Remove all PDF file(s) from the list");

    m_pList = new QTreeWidget(this);
    m_pList->setObjectName(QString::number(kFileList));
    m_pList->setGeometry(Dlu(7, 69, 415, 146));
    m_pList->setColumnCount(1);
    m_pList->setHeaderLabels({"File Name"});
    m_pList->header()->setStretchLastSection(false);
    m_pList->setColumnWidth(0, 600);
    m_pList->setRootIsDecorated(false);
    // Rows hold a single line and share one icon size, so Qt may measure one row and apply its
    // height to the rest, which keeps a long list quick.
    m_pList->setUniformRowHeights(true);
    m_pList->setIconSize(QSize(20, 20));
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);

    AddLabel(kCountCaption, "Number of PDF files:", Dlu(11, 224, 66, 8))->hide();
    AddLabel(kCount, QString(), Dlu(89, 224, 72, 10))->hide();
    AddLabel(kStatusLine, QString(), Dlu(10, 220, 411, 12))->hide();
    AddProgressBar(kProgress, Dlu(7, 237, 415, 10))->hide();
    AddLabel(kWaitLabel, "Please wait while process is running.....", Dlu(113, 253, 128, 8))->hide();

    setAcceptDrops(true);
    TheRecoveryJob().m_pFileListCtrl = this;

    auto clicked = [this](int id, void (CVarkelMultiplePDFFilesDlg::*handler)()) {
        connect(Control<QPushButton>(id), &QPushButton::clicked, this, handler);
    };
    clicked(kAddFiles, &CVarkelMultiplePDFFilesDlg::OnAddFiles);
    clicked(kSearchFiles, &CVarkelMultiplePDFFilesDlg::OnSearchFiles);
    clicked(kRemoveFiles, &CVarkelMultiplePDFFilesDlg::OnRemoveFiles);
    clicked(kRemoveAll, &CVarkelMultiplePDFFilesDlg::OnRemoveAll);
    clicked(CommonId::kBack, &CVarkelMultiplePDFFilesDlg::OnBack);
    clicked(CommonId::kNext, &CVarkelMultiplePDFFilesDlg::OnNext);
    clicked(kStop, &CVarkelMultiplePDFFilesDlg::OnStop);
}

CVarkelMultiplePDFFilesDlg::~CVarkelMultiplePDFFilesDlg()
{
    // Another page may have registered itself since; its pointer must survive this destructor.
    if (TheRecoveryJob().m_pFileListCtrl == this)
        TheRecoveryJob().m_pFileListCtrl = nullptr;
}

int CVarkelMultiplePDFFilesDlg::GetItemCount() const
{
    auto* self = const_cast<CVarkelMultiplePDFFilesDlg*>(this);
    // Widgets may be touched on the UI thread only, so the question is carried there and a worker
    // thread can ask it too.
    return OnUiThread(self, [self] { return self->m_pList->topLevelItemCount(); });
}

std::string CVarkelMultiplePDFFilesDlg::GetItemText(int index) const
{
    auto* self = const_cast<CVarkelMultiplePDFFilesDlg*>(this);
    return OnUiThread(self, [self, index] {
        QTreeWidgetItem* item = self->m_pList->topLevelItem(index);
        // topLevelItem gives null for an index outside the list, which becomes an empty string
        // here.
        return item != nullptr ? ToPath(item->text(0)).string() : std::string();
    });
}

QString CVarkelMultiplePDFFilesDlg::BusyRefusal() const
{
    // An empty string means that there is nothing to refuse.
    return IsListBusy() ? QString::fromLatin1(ListTexts::kLeaveRefusal) : QString();
}

// Returns whether the worker was started; when the list is busy, `refusal` is shown and `work` is
// dropped. Testing for busy and setting the flag are two separate steps, so this has to be called
// on the UI thread, where no second start can come between them.
bool CVarkelMultiplePDFFilesDlg::StartListWorker(const QString& refusal, std::function<void()> work)
{
    if (IsListBusy()) {
        Inform(refusal);
        return false;
    }
    // The page counts as busy from here until the worker's last step, a
    // cancelled dialog included.
    m_bWorkerAlive = true;
    // The worker uses `this` until it ends, so the page has to live at least that long. `work` is
    // moved into the thread's own function because this call returns before it has run.
    StartWorkerThread([this, work = std::move(work)] {
        // The flag is cleared by a destructor so that it happens on every way out of `work`, such
        // as the early return in SearchFilesWorker when no folder was chosen.
        struct Done {
            std::atomic<bool>& alive;
            ~Done() { alive = false; }
        } done{m_bWorkerAlive};
        work();
    });
    return true;
}

void CVarkelMultiplePDFFilesDlg::OnAddFiles()
{
    StartListWorker(QString::fromLatin1(ListTexts::kAddRefusal), [this] { AddFilesWorker({}); });
}

void CVarkelMultiplePDFFilesDlg::OnSearchFiles()
{
    StartListWorker(QString::fromLatin1(ListTexts::kSearchRefusal), [this] { SearchFilesWorker(); });
}

// Runs on the worker thread. An empty `preset` brings up the file chooser; a cancelled chooser
// gives an empty list, which skips the adding and only puts the display back to idle.
void CVarkelMultiplePDFFilesDlg::AddFilesWorker(QStringList preset)
{
    const QStringList chosen =
        !preset.isEmpty() ? preset : OnUiThread(this, [this] { return Chooser().ChooseSourceFiles(this); });
    if (!chosen.isEmpty()) {
        // Set before AddPaths is called, which would otherwise take the 0 for a stop and break off
        // at the first new path.
        m_nListRunning = 1;
        OnUiThread(this, [this] {
            ShowWorking();
            Control<QProgressBar>(kProgress)->setValue(0);
        });
        AddPaths(chosen, Origin::Chosen);
    }
    m_nListRunning = 0;
    OnUiThread(this, [this] {
        ShowIdle();
        ShowCount();
    });
}

void CVarkelMultiplePDFFilesDlg::SearchFilesWorker()
{
    const QString chosen = OnUiThread(this, [this] {
        return Chooser().ChooseFolder(this, QString::fromLatin1(ListTexts::kSearchTitle), QString());
    });
    const QString folder = chosen.trimmed();
    std::error_code error;
    // A cancelled chooser ends here as well. Nothing on the page has changed yet, so there is no
    // display to put back.
    if (folder.isEmpty() || !fs::is_directory(ToPath(folder), error))
        return;
    m_nListRunning = 1;
    m_searchResults.clear();
    OnUiThread(this, [this] {
        ShowWorking();
        Control<QProgressBar>(kProgress)->setValue(0);
    });
    // The callback turns false once OnStop has set the flag to 0, which tells the search to give
    // up. Looping over `.files` of the temporary result is sound: the loop's reference to the
    // member keeps the whole result alive.
    for (const fs::path& file : FindPdfFiles(ToPath(folder), [this] { return m_nListRunning.load() == 1; }).files)
        m_searchResults.append(FromPath(file));
    // After a stop during the search the flag is already 0, so AddPaths breaks off at the first
    // path that is new and none of the files found so far is listed.
    AddPaths(m_searchResults, Origin::Found);
    m_nListRunning = 0;
    OnUiThread(this, [this] {
        ShowIdle();
        ShowCount();
    });
}

// Appends the paths that are new and name regular files. It runs on the worker thread and expects
// m_nListRunning to be 1. The loop counts from 1 so that `i` is also the progress value: with 5
// paths the range is 0 to 5, and adding the second sets the bar to 2.
void CVarkelMultiplePDFFilesDlg::AddPaths(const QStringList& paths, Origin origin)
{
    const int n = static_cast<int>(paths.size());
    OnUiThread(this, [this, n] { Control<QProgressBar>(kProgress)->setRange(0, n); });
    bool silenced = false;
    for (int i = 1; i <= n; ++i) {
        QString path = paths[i - 1];
        if (origin == Origin::Chosen)
            path.replace(":" "//", ":/");  // the same path, written once
        const int k = OnUiThread(this, [this] { return m_pList->topLevelItemCount(); });
        // Rows added earlier in this loop count too, so a path given twice in `paths` is listed
        // once and reported the second time.
        if (!IsNotInList(path)) {
            if (!silenced) {
                // True once the user opts out of the message. Further duplicates of this call are
                // then skipped silently; the next call starts asking again.
                silenced = OnUiThread(this, [this, &path] {
                    return Messages().ShowMessageWithOptOut(this, path + QString::fromLatin1(ListTexts::kDuplicate));
                });
            }
            continue;
        }
        // A stop takes effect here, between two files; rows added before it stay in the list.
        if (m_nListRunning.load() == 0)
            break;
        std::error_code error;
        // On an error this overload returns false, so a path that cannot be examined is refused
        // like a folder. Links are followed, so a link to a regular file passes.
        if (!fs::is_regular_file(ToPath(path), error)) {
            const QString text = origin == Origin::Chosen ? QString::fromLatin1(ListTexts::kNotValid)
                                                          : path + QString::fromLatin1(ListTexts::kNotValid);
            OnUiThread(this, [this, &text] { Inform(text); });
            continue;
        }
        // `k` is the row count from before the insertion, so the new row goes to the end. With 3
        // rows present it becomes row 3 and row 2 is scrolled into view; for the first row there
        // is none before it to scroll to. `path` is captured by reference, which relies on
        // OnUiThread returning only after the lambda has run.
        OnUiThread(this, [this, &path, i, k] {
            auto* item = new QTreeWidgetItem(QStringList{path});
            item->setIcon(0, ListImage());
            item->setToolTip(0, path);
            m_pList->insertTopLevelItem(k, item);
            Control<QProgressBar>(kProgress)->setValue(i);
            Control<QLabel>(kStatusLine)->setText(path);
            if (k > 0)
                m_pList->scrollToItem(m_pList->topLevelItem(k - 1));
        });
    }
    // Skipped paths do not move the bar, so it is filled here in case the last ones were skipped.
    OnUiThread(this, [this, n] { Control<QProgressBar>(kProgress)->setValue(n); });
}

bool CVarkelMultiplePDFFilesDlg::IsNotInList(const QString& path) const
{
    // Linux file names differ by case: only the same path is the same file.
    auto* self = const_cast<CVarkelMultiplePDFFilesDlg*>(this);
    return OnUiThread(self, [self, &path] {
        for (int i = 0; i < self->m_pList->topLevelItemCount(); ++i) {
            if (self->m_pList->topLevelItem(i)->text(0) == path)
                return false;
        }
        return true;
    });
}

// The count and the status line overlap on the page, so the count is hidden while the status line
// shows paths. Touches widgets directly and must therefore run on the UI thread, as must ShowIdle
// and ShowCount.
void CVarkelMultiplePDFFilesDlg::ShowWorking()
{
    Control(kStop)->show();
    Control(CommonId::kNext)->hide();
    Control(kWaitLabel)->show();
    Control(kStatusLine)->show();
    Control(kProgress)->show();
    Control(kCountCaption)->hide();
    Control(kCount)->hide();
}

// Leaves the count hidden. The workers call ShowCount straight after it, when the status line no
// longer covers that place.
void CVarkelMultiplePDFFilesDlg::ShowIdle()
{
    Control(kProgress)->hide();
    Control(kStop)->hide();
    Control(kWaitLabel)->hide();
    Control(kStatusLine)->hide();
    Control(CommonId::kNext)->show();
}

void CVarkelMultiplePDFFilesDlg::ShowCount()
{
    const int m = m_pList->topLevelItemCount();
    if (m > 0) {
        Control(kCountCaption)->show();
        Control<QLabel>(kCount)->setText(QString::number(m));
        Control(kCount)->show();
    } else {
        Control(kCountCaption)->hide();
        Control<QLabel>(kCount)->setText(QString());
    }
}

void CVarkelMultiplePDFFilesDlg::OnRemoveFiles()
{
    if (IsListBusy()) {
        Inform(QString::fromLatin1(ListTexts::kRemoveRefusal));
        return;
    }
    WaitCursor wait;
    if (m_pList->topLevelItemCount() == 0) {
        Inform(QString::fromLatin1(ListTexts::kNothingToRemove));
        return;
    }
    const QList<QTreeWidgetItem*> selected = m_pList->selectedItems();
    if (selected.isEmpty()) {
        Inform(QString::fromLatin1(ListTexts::kNothingSelected));
        return;
    }
    // Deleting a QTreeWidgetItem also takes it out of its tree, so the row count read below is
    // already the new one. `selected` is a separate list and stays valid while the rows go.
    qDeleteAll(selected);
    if (m_pList->topLevelItemCount() == 0) {
        Control(kCount)->hide();
        Control<QLabel>(kCount)->setText(QString());
        Control(kCountCaption)->hide();
    } else {
        Control<QLabel>(kCount)->setText(QString::number(m_pList->topLevelItemCount()));
    }
}

void CVarkelMultiplePDFFilesDlg::OnRemoveAll()
{
    if (IsListBusy()) {
        Inform(QString::fromLatin1(ListTexts::kRemoveRefusal));
        return;
    }
    if (m_pList->topLevelItemCount() == 0) {
        Inform(QString::fromLatin1(ListTexts::kNothingToRemoveAll));
        return;
    }
    m_pList->clear();
    m_searchResults.clear();
    Control(kCount)->hide();
    Control<QLabel>(kCount)->setText(QString());
    Control(kCountCaption)->hide();
}

void CVarkelMultiplePDFFilesDlg::OnBack()
{
    if (RefusedWhileBusy())
        return;
    // Comes after the busy test, so the folder is not emptied while a worker runs. Its claim is
    // released as well; the next GetScratchFolder call creates and claims it again.
    ClearScratchFolder();
    emit BackRequested();
}

void CVarkelMultiplePDFFilesDlg::OnNext()
{
    if (RefusedWhileBusy())
        return;
    if (m_pList->topLevelItemCount() == 0) {
        Inform(QString::fromLatin1(ListTexts::kEmptyList));
        return;
    }
    emit Done();
}

void CVarkelMultiplePDFFilesDlg::OnStop()
{
    // Only asks the worker to end: AddPaths reads the flag between files and the search reads it
    // through its callback. If the worker finished while the question was open, it has set the
    // flag to 0 itself and a late yes changes nothing.
    if (Messages().AskYesNo(this, QString::fromLatin1(kStopQuestion), QMessageBox::Information))
        m_nListRunning = 0;
}

void CVarkelMultiplePDFFilesDlg::dragEnterEvent(QDragEnterEvent* event)
{
    // One PDF among the dragged files is enough to accept the drag; dropEvent filters again and
    // leaves the others out.
    if (!DroppedPdfFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void CVarkelMultiplePDFFilesDlg::dropEvent(QDropEvent* event)
{
    const QStringList files = DroppedPdfFiles(event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    AddGivenFiles(files);
}

// Passes the files as the preset, so no chooser appears. An empty list would bring it up, which is
// why dropEvent returns before calling this with nothing. `files` is captured by value because the
// worker outlives the caller's list.
void CVarkelMultiplePDFFilesDlg::AddGivenFiles(const QStringList& files)
{
    StartListWorker(QString::fromLatin1(ListTexts::kAddRefusal), [this, files] { AddFilesWorker(files); });
}
