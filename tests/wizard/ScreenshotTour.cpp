// Walks through every page of the wizard with damaged PDF files made by the
// project's generator, and writes a PNG picture of each page, of the About
// box, the Help menu and the message boxes into the folder given. Run by
// scripts/screenshots.sh under a virtual X server.
#include "app/CVarkelPDFRecDlgProjApp.h"
#include "app/WizardFrame.h"
#include "pages/CVarkelMultiplePDFFilesDlg.h"
#include "pages/CVarkelPDFFilePreviewDlg.h"
#include "pages/CVarkelPDFRecDlgProjDlg.h"
#include "pages/CVarkelPDFRecModeDlg.h"
#include "pages/CVarkelPDFSaveFileDlg.h"
#include "runstate/RecoveryJob.h"
#include "tests/fixtures/PdfFixture.h"
#include "ui/DesktopActions.h"
#include "ui/FileChooser.h"
#include "ui/DetailedMessageBox.h"
#include "ui/MessagePresenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <utility>

namespace fs = std::filesystem;

namespace {

// Set once in main from the command line, before the first picture. Save joins it to the picture
// name with a slash and creates no folder, so the folder has to exist already.
QString g_outDir;
// Counts pictures that could not be written and waits that ran out of time. The tour goes on after
// a failure, so the later pictures are still made, and main turns a count above zero into exit
// status 1.
int g_failures = 0;

// Draws the widget through grab(), so windows lying over it do not spoil the picture. Pending
// events are handled first to let layouts and texts settle. Slots can therefore run inside this
// call, and a signal handler that calls it has to guard against being entered again.
void Save(QWidget* widget, const QString& name)
{
    QCoreApplication::processEvents();
    const QString path = g_outDir + "/" + name + ".png";
    if (!widget->grab().save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        ++g_failures;
    } else {
        std::printf("%s\n", qPrintable(path));
    }
}

// Message boxes are the real ones, pictured and answered at once.
class PicturingPresenter : public MessagePresenter {
public:
    QString nextName;  // the picture name of the next message, if wanted
    // The reply to each yes/no question. It stays false, meaning No, except around the one click
    // that stops the long preview.
    bool answer = false;

    void ShowMessage(QWidget* owner, const QString& text) override
    {
        Picture(BuildMessageBox(owner, text, QMessageBox::Information, QMessageBox::Ok));
    }
    bool AskYesNo(QWidget* owner, const QString& text, QMessageBox::Icon icon) override
    {
        // The box is shown but never executed, so its buttons matter only for the picture and the
        // reply comes from answer.
        Picture(BuildMessageBox(owner, text, icon, QMessageBox::Yes | QMessageBox::No));
        return answer;
    }
    bool ShowMessageWithOptOut(QWidget* owner, const QString& text) override
    {
        QMessageBox* box = BuildMessageBox(owner, text, QMessageBox::Information, QMessageBox::Ok);
        // The message box takes ownership of the check box, so both go when Picture deletes the
        // box.
        box->setCheckBox(new QCheckBox(QString::fromLatin1(kDoNotShowAgain)));
        Picture(box);
        // Reports the check box as left unticked, so later messages of the same kind keep coming.
        return false;
    }
    std::optional<QString> AskPassword(QWidget*, const QString&) override { return std::nullopt; }
    // The completion of a list is pictured with its details open.
    void ShowDetailedMessage(QWidget* owner, const QString& text, const QString& details) override
    {
        // Recorded before the early return below, because main waits for this list to grow even
        // when no picture is wanted.
        texts.push_back(text);
        if (nextName.isEmpty())
            return;
        DetailedMessageBox box(owner, text, details);
        box.show();
        if (!details.isEmpty())
            box.DetailsButton()->click();
        Save(&box, nextName);
        // A name serves one message only. Left in place, it would let the next message overwrite
        // this picture.
        nextName.clear();
    }
    std::vector<QString> texts;

private:
    // Takes ownership of the box and deletes it before returning, whether or not a picture was
    // asked for. The text is recorded in both cases.
    void Picture(QMessageBox* box)
    {
        texts.push_back(box->text());
        if (!nextName.isEmpty()) {
            // show() returns at once, where exec() would wait for a button that nobody presses.
            box->show();
            Save(box, nextName);
            nextName.clear();
        }
        delete box;
    }
};

// Stands in for the file and folder dialogs. Each call returns what the matching field holds at
// that moment, and the value stays for the next call, so main sets it before clicking the button
// that asks.
class TourChooser : public FileChooser {
public:
    QString file;
    QStringList files;
    QString folder;
    QString ChooseSourceFile(QWidget*) override { return file; }
    QStringList ChooseSourceFiles(QWidget*) override { return files; }
    QString ChooseFolder(QWidget*, const QString&, const QString&) override { return folder; }
};

// Keeps the tour on its own windows: links are reported as opened without starting anything, and a
// request to quit is ignored so that the remaining pictures are still taken.
class NoDesktop : public DesktopActions {
public:
    bool OpenUrl(const QUrl&) override { return true; }
    void Quit() override {}
};

// Runs the event loop until the condition holds, or gives up with false after 60 seconds. The
// condition is looked at first, so one that already holds returns without handling any event.
bool WaitUntil(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 60000)
            return false;
        // The 20 ms limit on each pass brings the loop back to the condition and the clock even
        // when events keep coming.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Buttons carry their number as object name. Only direct children of the page are searched, and a
// number that is not found is passed over without counting a failure. Events are handled
// afterwards so that work queued by the click gets started.
void Click(QWidget* page, int id)
{
    if (auto* button = page->findChild<QAbstractButton*>(QString::number(id), Qt::FindDirectChildrenOnly))
        button->click();
    QCoreApplication::processEvents();
}

// The cast gives null when the frame's last page is of another type, for instance because Next was
// refused and no new page was made.
template <typename T>
T* Page(const WizardFrame& frame)
{
    return qobject_cast<T*>(frame.LastPage());
}

fs::path MakeDamagedPdf(const fs::path& folder, const std::string& name, int pages, int images)
{
    fixture::PdfSpec spec;
    spec.pages = pages;
    for (int i = 0; i < images; ++i) {
        fixture::ImageSpec image;
        // The first image is a wide banner: thumbnails keep its shape.
        image.width = i == 0 ? 240 : 48 + 16 * i;
        // From the second image on, both sides grow with the index: 64 x 40, then 80 x 48, then 96
        // x 56. These stay far from the 6 to 1 shape of the 240 x 40 banner.
        image.height = i == 0 ? 40 : 32 + 8 * i;
        image.kind = i % 2 == 0 ? fixture::ImageKind::Rgb : fixture::ImageKind::Gray;
        spec.images.push_back(image);
    }
    fixture::PdfFile file = fixture::BuildPdf(spec);
    fixture::BlankXref(file);
    const fs::path path = folder / name;
    fixture::WriteFile(path, file.bytes);
    return path;
}

}  // namespace

// One frame is used from start to end, and each section begins on the page the section before it
// left, so sections cannot be reordered freely. Exit status is 0 when all went well, 1 after a
// counted failure and 2 for wrong usage.
int main(int argc, char** argv)
{
    // Created before the arguments are counted, because QApplication removes its own options, such
    // as -platform, from argc and argv.
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    g_outDir = QString::fromLocal8Bit(argv[1]);
    CVarkelPDFRecDlgProjApp::ApplyVisualStyle(app);
    PicturingPresenter presenter;
    TourChooser chooser;
    NoDesktop desktop;
    SetMessagePresenter(&presenter);
    SetFileChooser(&chooser);
    SetDesktopActions(&desktop);

    // mkdtemp writes the final name over the six X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/pw-tour-XXXXXX";
    const fs::path work = mkdtemp(pattern);
    const fs::path inputs = work / "Damaged files";
    const fs::path output = work / "Repaired";
    fs::create_directories(inputs);
    fs::create_directories(output);
    const fs::path single = MakeDamagedPdf(inputs, "Quarterly report.pdf", 3, 4);
    QStringList list;
    for (int i = 1; i <= 4; ++i)
        list.append(QString::fromStdString(
            MakeDamagedPdf(inputs, "Invoice-2026-0" + std::to_string(i) + ".pdf", i, i % 3).string()));

    WizardFrame frame;
    frame.Start();
    auto* first = frame.FirstPage();
    first->findChild<QLineEdit*>("1002")->setText(QString::fromStdString(single.string()));
    Save(first, "01-first-page");

    // The Help menu as the Help button drops it down.
    if (auto* menu = first->findChild<QMenu*>("164")) {
        // popup() returns while the menu stays open, which leaves time for the picture.
        menu->popup(first->mapToGlobal(QPoint(8, 380)));
        QCoreApplication::processEvents();
        Save(menu, "10-help-menu");
        menu->hide();
    }
    // Started before the action is triggered, since a modal box can hold trigger() until it is
    // closed. The timer then fires from the box's own event loop, takes the picture and presses
    // button 1.
    QTimer::singleShot(100, [] {
        if (QWidget* about = QApplication::activeModalWidget()) {
            Save(about, "11-about-box");
            Click(about, 1);
        }
    });
    if (auto* about = first->findChild<QAction*>("32773"))
        about->trigger();

    Click(first, 1008);
    auto* mode = Page<CVarkelPDFRecModeDlg>(frame);
    Save(mode, "02-mode-page");

    Click(mode, 1008);
    auto* preview = Page<CVarkelPDFFilePreviewDlg>(frame);
    // One picture while the run works: the first progress with a status text.
    auto* bar = preview->findChild<QProgressBar*>("1027");
    auto* status = preview->findChild<QLabel*>("1011");
    // The flag is set before Save, because Save handles events and a further progress step could
    // enter this handler again. Naming the page as context ends the connection when the page is
    // destroyed.
    QObject::connect(bar, &QProgressBar::valueChanged, preview, [=](int value) {
        static bool taken = false;
        if (!taken && value > 0 && !status->text().isEmpty()) {
            taken = true;
            Save(preview, "03a-preview-running");
        }
    });
    auto* exportButton = preview->findChild<QWidget*>("1009");
    // The export button becoming enabled is taken as the sign that the run has ended.
    if (!WaitUntil([&] { return exportButton->isEnabled(); }))
        ++g_failures;
    // Scrolled to the image objects: the wide banner keeps its shape.
    if (auto* thumbnails = preview->findChild<QListWidget*>("1015"); thumbnails && thumbnails->count() > 3)
        thumbnails->scrollToItem(thumbnails->item(3), QAbstractItemView::PositionAtTop);
    Save(preview, "03-preview-page");

    Click(preview, 1008);
    auto* save = Page<CVarkelPDFSaveFileDlg>(frame);
    save->findChild<QLineEdit*>("1016")->setText(QString::fromStdString(output.string()));
    save->findChild<QAbstractButton*>("1000")->setChecked(true);
    Save(save, "04-save-page");
    presenter.nextName = "09-completion-message";
    // Counted before the click, since the message may already arrive while Click handles events. A
    // count taken afterwards would then wait for a second message that never comes.
    const size_t shown = presenter.texts.size();
    Click(save, 1034);
    if (!WaitUntil([&] { return presenter.texts.size() > shown; }))
        ++g_failures;

    // A long document whose preview is stopped part-way through its pages.
    Click(save, 1031);  // Home
    const fs::path longFile = MakeDamagedPdf(inputs, "Annual archive.pdf", 400, 2);
    first->findChild<QLineEdit*>("1002")->setText(QString::fromStdString(longFile.string()));
    Click(first, 1008);
    Click(Page<CVarkelPDFRecModeDlg>(frame), 1008);
    auto* stopped = Page<CVarkelPDFFilePreviewDlg>(frame);
    auto* stoppedBar = stopped->findChild<QProgressBar*>("1027");
    // The bar must have a range of 400, this file's page count, so a value in some other range
    // does not trigger the stop. Testing for 60 or more still works if the bar skips values. The
    // answer is Yes only during the click and goes back to No for the later questions.
    QObject::connect(stoppedBar, &QProgressBar::valueChanged, stopped, [&presenter, stopped, stoppedBar](int value) {
        static bool asked = false;
        if (!asked && stoppedBar->maximum() == 400 && value >= 60) {
            asked = true;
            presenter.answer = true;
            Click(stopped, 1033);
            presenter.answer = false;
        }
    });
    auto* stoppedExport = stopped->findChild<QWidget*>("1009");
    if (!WaitUntil([&] { return stoppedExport->isEnabled(); }))
        ++g_failures;
    Save(stopped, "03b-preview-stopped");

    Click(stopped, 1031);  // Home
    // Keyboard focus, as Tab leaves it on the first page's Next.
    first->activateWindow();
    if (auto* next = first->findChild<QWidget*>("1008"))
        next->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    Save(first, "14-keyboard-focus");
    Click(first, 1001);
    Click(first, 1008);
    auto* files = Page<CVarkelMultiplePDFFilesDlg>(frame);
    chooser.files = list;
    Click(files, 1025);
    WaitUntil([&] { return !files->IsListBusy(); });
    auto* tree = files->findChild<QTreeWidget*>("1021");
    if (tree->topLevelItemCount() > 1)
        tree->topLevelItem(1)->setSelected(true);
    Save(files, "05-list-page");
    presenter.nextName = "08-duplicate-message";
    // This file is already in the list, so adding it again brings up the duplicate message.
    chooser.files = QStringList{list.first()};
    Click(files, 1025);
    WaitUntil([&] { return !files->IsListBusy(); });

    Click(files, 1008);
    auto* listMode = Page<CVarkelPDFRecModeDlg>(frame);
    Click(listMode, 1012);
    Save(listMode, "06-mode-page-list");
    Click(listMode, 1008);
    auto* listSave = Page<CVarkelPDFSaveFileDlg>(frame);
    listSave->findChild<QAbstractButton*>("1012")->click();
    Save(listSave, "07-save-page-list");

    // Thirty-nine monthly statements, named alike in folders of their own, and one
    // file that is no PDF, saved into one destination.
    Click(listSave, 1031);  // Home
    // The first page still has the multiple-files choice from before, so Next leads straight to a
    // list page.
    Click(first, 1008);
    auto* statements = Page<CVarkelMultiplePDFFilesDlg>(frame);
    chooser.files.clear();
    for (int month = 0; month < 39; ++month) {
        char name[16];
        // Month 0 gives 2023-01, month 12 gives 2024-01 and the last one, month 38, gives 2026-03.
        std::snprintf(name, sizeof name, "%04d-%02d", 2023 + month / 12, 1 + month % 12);
        fs::create_directories(inputs / name);
        chooser.files.append(QString::fromStdString(
            MakeDamagedPdf(inputs / name, "statement.pdf", 1 + month % 5, 0).string()));
    }
    fixture::WriteFile(inputs / "notes.pdf", "Call the bank on Monday.\n");
    chooser.files.append(QString::fromStdString((inputs / "notes.pdf").string()));
    Click(statements, 1025);
    WaitUntil([&] { return !statements->IsListBusy(); });
    Click(statements, 1008);
    Click(Page<CVarkelPDFRecModeDlg>(frame), 1008);
    auto* statementSave = Page<CVarkelPDFSaveFileDlg>(frame);
    statementSave->findChild<QLineEdit*>("1016")->setText(QString::fromStdString(output.string()));
    presenter.nextName = "13-list-completion-message";
    const size_t before = presenter.texts.size();
    Click(statementSave, 1034);
    if (!WaitUntil([&] { return presenter.texts.size() > before; }))
        ++g_failures;

    presenter.nextName = "12-close-question";
    // Button 2 asks whether to close. The presenter answers No here.
    Click(statementSave, 2);

    std::error_code error;
    // The overload with an error code does not throw, so a folder that cannot be removed leaves
    // the exit status alone.
    fs::remove_all(work, error);
    return g_failures == 0 ? 0 : 1;
}
