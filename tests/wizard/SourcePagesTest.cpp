// The first page, the multiple-files page and the mode page: choosing one
// file, building a list (Add, Search, drop, Remove), the refusals while a list
// worker runs, Stop, and the hand-over between the pages.
#include "tests/wizard/WizardTestSupport.h"

#include "app/WizardFrame.h"
#include "jobs/ScratchFolder.h"
#include "pages/CVarkelMultiplePDFFilesDlg.h"
#include "pages/CVarkelPDFRecDlgProjDlg.h"
#include "pages/CVarkelPDFRecModeDlg.h"
#include "runstate/RecoveryJob.h"
#include "tests/encryption/EncryptedFixtures.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"

#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QRadioButton>
#include <QTreeWidget>

#include <deque>
#include <fstream>

using namespace wizardtest;
namespace fs = std::filesystem;

namespace {

// Gives paths the form the widgets show, so that entries and messages can be compared directly.
QString Q(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// Makes missing parent folders and writes just a header line. That is enough for tests that only
// choose and list files and never open a preview.
void Touch(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "%PDF-1.4\n";
}

// The tests work the pages as a user would, by clicking buttons known by number, and then read the
// result from the list, the labels, the recorded messages and the shared recovery job.
class SourcePagesTest : public WizardTest {
protected:
    // Next on the first page with "Select multiple PDF files".
    CVarkelMultiplePDFFilesDlg* OpenListPage()
    {
        Click(m_first, 1001);
        Click(m_first, 1008);
        auto* list = Newest<CVarkelMultiplePDFFilesDlg>();
        // EXPECT is used because ASSERT cannot leave a function that returns a value. Callers that
        // go on to use the page check the pointer themselves.
        EXPECT_TRUE(list != nullptr && list->isVisible());
        return list;
    }

    // Reads the first column from top to bottom, so a comparison with the result checks the order
    // of the files as well.
    static QStringList Entries(CVarkelMultiplePDFFilesDlg* page)
    {
        auto* tree = Find<QTreeWidget>(page, 1021);
        QStringList texts;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            texts.append(tree->topLevelItem(i)->text(0));
        return texts;
    }

    static void WaitIdle(CVarkelMultiplePDFFilesDlg* page)
    {
        // A failed ASSERT leaves only this helper. The timeout is recorded as a failure, but the
        // calling test carries on.
        ASSERT_TRUE(WaitUntil([page] { return !page->IsListBusy(); }));
    }

    // The chooser's answer has to be in place before the click that asks for it. The call returns
    // once the worker is idle, so message hooks set by a test run inside it.
    static void AddFiles(CVarkelMultiplePDFFilesDlg* page, const QStringList& files)
    {
        FakeChooser().sourceFiles = files;
        Click(page, 1025);
        WaitIdle(page);
    }

    fixture::TempDir m_dir;
};

TEST_F(SourcePagesTest, SingleFileNeedsAnExistingPath)
{
    // Nothing has been typed yet, so this is the refusal of an empty path.
    Click(m_first, 1008);
    EXPECT_EQ(Presenter().Texts(),
              QStringList{"Please select valid PDF file path to continue the recovery process...."});
    EXPECT_TRUE(m_first->isVisible());

    // Taken as typed: blanks around an existing path make another path.
    Touch(m_dir / "a.pdf");
    // With the leading blank the path no longer starts at the root. It is relative, begins with a
    // folder named by a single blank, and so does not exist.
    Find<QLineEdit>(m_first, 1002)->setText(" " + Q(m_dir / "a.pdf"));
    Click(m_first, 1008);
    EXPECT_EQ(Presenter().messages.size(), 2u);
    // Both attempts were refused before any mode page was made.
    EXPECT_EQ(Newest<CVarkelPDFRecModeDlg>(), nullptr);
}

TEST_F(SourcePagesTest, RadioButtonsSwitchTheEditAndKeepItsText)
{
    auto* single = Find<QRadioButton>(m_first, 1000);
    auto* multiple = Find<QRadioButton>(m_first, 1001);
    auto* edit = Find<QLineEdit>(m_first, 1002);
    EXPECT_TRUE(single->isChecked());
    EXPECT_FALSE(multiple->isChecked());
    edit->setText("/some/file.pdf");
    Click(m_first, 1001);
    EXPECT_FALSE(single->isChecked());
    EXPECT_TRUE(multiple->isChecked());
    // Choosing the list only disables the edit. Its text has to survive for a user who switches
    // back.
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_EQ(edit->text(), "/some/file.pdf");
    Click(m_first, 1001);  // clicking the checked one keeps it checked
    EXPECT_TRUE(multiple->isChecked());
    Click(m_first, 1000);
    EXPECT_TRUE(single->isChecked());
    EXPECT_FALSE(multiple->isChecked());
    EXPECT_TRUE(edit->isEnabled());

    // No such file exists. The choice is still taken over as it is, since the path is checked at
    // Next and not when it is chosen.
    FakeChooser().sourceFile = "/chosen/by/dialog.pdf";
    Click(m_first, 1009);
    EXPECT_EQ(edit->text(), "/chosen/by/dialog.pdf");
}

// A file manager's "Open with": one file fills the single-file choice,
// several go straight to the list, filled with them in their order.
TEST_F(SourcePagesTest, StartedWithFilesBeginsWithThemChosen)
{
    // Deliberately not in alphabetical order, so a list that sorted its files would fail the
    // comparison below.
    const QStringList files{Q(m_dir / "b.pdf"), Q(m_dir / "a.pdf"), Q(m_dir / "c.pdf")};
    for (const QString& file : files)
        Touch(fs::path(file.toStdString()));
    // The fixture's own first page is hidden so that VisiblePage can only find pages of the frames
    // made here.
    m_first->hide();
    {
        // The inner block destroys this frame and its pages before the second frame starts.
        WizardFrame single;
        single.Start({files[1]});
        EXPECT_EQ(VisiblePage(), single.FirstPage());
        EXPECT_TRUE(Find<QRadioButton>(single.FirstPage(), 1000)->isChecked());
        EXPECT_EQ(TextOf(single.FirstPage(), 1002), files[1]);
    }
    WizardFrame several;
    several.Start(files);
    auto* list = qobject_cast<CVarkelMultiplePDFFilesDlg*>(several.LastPage());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(VisiblePage(), list);
    // Start hands the files to the list worker, so the entries are complete only once the page is
    // idle.
    WaitIdle(list);
    EXPECT_EQ(Entries(list), files);
    // The job holds 2 for a list and 1 for a single file, as the other tests here check too.
    EXPECT_EQ(TheRecoveryJob().m_nSourceKind, 2);
}

TEST_F(SourcePagesTest, SingleFileLeadsToTheModePageAndBack)
{
    Touch(m_dir / "one.pdf");
    Find<QLineEdit>(m_first, 1002)->setText(Q(m_dir / "one.pdf"));
    Click(m_first, 1008);
    // A QPointer turns null when the page is destroyed, which is how the test later sees that Back
    // removed it.
    QPointer<CVarkelPDFRecModeDlg> mode = Newest<CVarkelPDFRecModeDlg>();
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(VisiblePage(), mode.data());
    EXPECT_EQ(TheRecoveryJob().m_nSourceKind, 1);
    EXPECT_EQ(TheRecoveryJob().m_strSourcePath, m_dir / "one.pdf");
    EXPECT_FALSE(Shown(mode, 1031));  // no Home for a single file
    EXPECT_TRUE(Find<QRadioButton>(mode, 1011)->isChecked());
    EXPECT_FALSE(Find<QRadioButton>(mode, 1012)->isChecked());
    Click(mode, 1012);
    EXPECT_TRUE(Find<QRadioButton>(mode, 1012)->isChecked());
    EXPECT_FALSE(Find<QRadioButton>(mode, 1011)->isChecked());

    // Asked for while the mode page is open, so that there is a path whose removal can be checked
    // after Back.
    const fs::path scratch = GetScratchFolder();
    Click(mode, 1010);
    // Deletions put off until later are carried out here, before the pointer is tested.
    FlushDeletes();
    EXPECT_TRUE(mode.isNull());
    EXPECT_EQ(VisiblePage(), m_first.data());
    EXPECT_FALSE(fs::exists(scratch));

    // A fresh Next makes a fresh mode page.
    Click(m_first, 1008);
    auto* again = Newest<CVarkelPDFRecModeDlg>();
    ASSERT_NE(again, nullptr);
    // The earlier page was switched to 1012. The new one starts at 1011 again, so the choice is
    // not carried over.
    EXPECT_TRUE(Find<QRadioButton>(again, 1011)->isChecked());
}

TEST_F(SourcePagesTest, AddFilesListsThemAndRefusesDuplicates)
{
    auto* page = OpenListPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(TheRecoveryJob().m_nSourceKind, 2);
    // Moving to the list page leaves no single source path in the job, and the job points to the
    // page for its files.
    EXPECT_TRUE(TheRecoveryJob().m_strSourcePath.empty());
    EXPECT_EQ(TheRecoveryJob().m_pFileListCtrl, page);
    // These stay hidden while the list is empty and idle. The count, 1028 and 1029, appears with
    // the first file, while 1032 and 1033 belong to a running worker.
    for (int id : {1028, 1029, 1030, 1027, 1032, 1033})
        EXPECT_FALSE(Shown(page, id)) << id;

    // The names a.pdf and A.pdf are two files only on a file system that tells upper and lower
    // case apart, which this test relies on.
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf", "A.pdf"})
        Touch(m_dir / name);
    const QString a = Q(m_dir / "a.pdf"), b = Q(m_dir / "b.pdf"), c = Q(m_dir / "c.pdf");
    AddFiles(page, {a, b});
    EXPECT_EQ(Entries(page), (QStringList{a, b}));
    EXPECT_TRUE(Presenter().messages.empty());
    EXPECT_TRUE(Shown(page, 1028));
    EXPECT_EQ(TextOf(page, 1029), "2");
    EXPECT_TRUE(Shown(page, 1008));
    EXPECT_FALSE(Shown(page, 1033));
    EXPECT_EQ(page->GetItemCount(), 2);
    // Rows count from 0, so row 1 is the second file.
    EXPECT_EQ(page->GetItemText(1), (m_dir / "b.pdf").string());

    // Two duplicates: the first message is ticked "Do not show again", so
    // the second stays silent in this run; a file that differs only in case
    // is another file here.
    Presenter().optOuts = {true};
    AddFiles(page, {a, c, b, Q(m_dir / "A.pdf")});
    ASSERT_EQ(Presenter().messages.size(), 1u);
    EXPECT_EQ(Presenter().messages[0].text, a + "already exist in the list.");
    EXPECT_EQ(Presenter().messages[0].kind, ShownMessage::OptOut);
    // Of the four files offered, c.pdf and A.pdf are new. They go to the end in the order given,
    // and the count rises from 2 to 4.
    EXPECT_EQ(Entries(page), (QStringList{a, b, c, Q(m_dir / "A.pdf")}));
    EXPECT_EQ(TextOf(page, 1029), "4");

    // The next run shows them again.
    Presenter().Clear();
    AddFiles(page, {b, c});
    EXPECT_EQ(Presenter().Texts(), (QStringList{b + "already exist in the list.", c + "already exist in the list."}));
}

TEST_F(SourcePagesTest, AddFilesRepairsDoubledSlashesAndSkipsMissingFiles)
{
    auto* page = OpenListPage();
    // A folder named with a colon brings :// into the path, the place where the page takes out the
    // doubled slash. The system opens the same file either way.
    fs::create_directories(m_dir / "x:");
    Touch(m_dir / "x:" / "d.pdf");
    const QString doubled = Q(m_dir.path()) + "/x://d.pdf";
    AddFiles(page, {doubled, Q(m_dir / "gone.pdf")});
    EXPECT_EQ(Entries(page), QStringList{Q(m_dir.path()) + "/x:/d.pdf"});
    // The one message belongs to gone.pdf, which was never created. It is reported and skipped
    // while the other file is still added.
    EXPECT_EQ(Presenter().Texts(), QStringList{"Selected file is not valid."});

    // A cancelled dialog adds nothing and still refreshes the count.
    Presenter().Clear();
    // An empty list is what the chooser returns for a cancelled dialog.
    AddFiles(page, {});
    EXPECT_EQ(Entries(page).size(), 1);
    EXPECT_EQ(TextOf(page, 1029), "1");
    EXPECT_TRUE(Presenter().messages.empty());
}

TEST_F(SourcePagesTest, SearchFindsPdfFilesInAllSubfoldersWhateverTheCase)
{
    auto* page = OpenListPage();
    const fs::path root = m_dir / "tree";
    // Three names match whatever their case. The other three fail for different reasons: .bak
    // follows the ending, sub/pdf has no dot, and notes.txt is another type.
    for (const char* name : {"report.pdf", "sub/REPORT.PDF", "sub/deeper/Report.Pdf", "report.pdf.bak", "sub/pdf",
                             "notes.txt"})
        Touch(root / name);
    fs::create_directory_symlink(root, root / "sub" / "loop");  // a link back up is not entered
    // Blanks around the folder are dropped before the search, unlike those around a path typed on
    // the first page.
    FakeChooser().folder = "  " + Q(root) + " ";
    Click(page, 1022);
    WaitIdle(page);
    EXPECT_EQ(FakeChooser().folderTitles, QStringList{"Select folder to search file(s)"});
    QStringList found = Entries(page);
    // Both lists are sorted because the order in which a folder yields its files is not fixed.
    found.sort();
    QStringList expected{Q(root / "report.pdf"), Q(root / "sub" / "REPORT.PDF"),
                         Q(root / "sub" / "deeper" / "Report.Pdf")};
    expected.sort();
    EXPECT_EQ(found, expected);
    EXPECT_EQ(TextOf(page, 1029), "3");

    // Searching again finds only duplicates: the path, then the text.
    Click(page, 1022);
    WaitIdle(page);
    ASSERT_EQ(Presenter().messages.size(), 3u);
    // Which file comes first is not fixed either, so only the end of the text is compared, and
    // without regard to case because of REPORT.PDF.
    EXPECT_TRUE(Presenter().messages[0].text.endsWith(".pdfalready exist in the list.", Qt::CaseInsensitive));
    EXPECT_EQ(Entries(page).size(), 3);

    // A cancelled browser changes nothing.
    Presenter().Clear();
    FakeChooser().folder.clear();
    Click(page, 1022);
    WaitIdle(page);
    EXPECT_EQ(Entries(page).size(), 3);
    EXPECT_TRUE(Presenter().messages.empty());
}

TEST_F(SourcePagesTest, DroppedPdfFilesAreAddedLikeAddFiles)
{
    auto* page = OpenListPage();
    Touch(m_dir / "dropped.PDF");
    Touch(m_dir / "other.txt");
    // The events keep only a pointer to this data, so it has to outlive them both.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(Q(m_dir / "dropped.PDF")), QUrl::fromLocalFile(Q(m_dir / "other.txt"))});
    QDragEnterEvent enter(QPoint(100, 200), Qt::CopyAction, &data, Qt::LeftButton, {});
    // sendEvent delivers the event directly and returns after the page has handled it, so no real
    // drag is needed. One PDF among the files is enough for the page to accept.
    QApplication::sendEvent(page, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(100, 200), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(page, &drop);
    WaitIdle(page);
    // The text file in the same drop is left out without stopping the PDF from being added.
    EXPECT_EQ(Entries(page), QStringList{Q(m_dir / "dropped.PDF")});

    QMimeData text;
    text.setUrls({QUrl::fromLocalFile(Q(m_dir / "other.txt"))});
    QDragEnterEvent refused(QPoint(100, 200), Qt::CopyAction, &text, Qt::LeftButton, {});
    // Marked as refused beforehand, so only the page itself could turn it into an accepted event.
    refused.setAccepted(false);
    QApplication::sendEvent(page, &refused);
    EXPECT_FALSE(refused.isAccepted());
}

TEST_F(SourcePagesTest, RemoveFilesAndRemoveAll)
{
    auto* page = OpenListPage();
    // On an empty list, Remove and Remove All each have their own message.
    Click(page, 1023);
    Click(page, 1009);
    EXPECT_EQ(Presenter().Texts(), (QStringList{"No file(s) is present in the list to remove.",
                                                "No file is present in the list to remove"}));
    QStringList files;
    for (const char* name : {"1.pdf", "2.pdf", "3.pdf", "4.pdf", "5.pdf"}) {
        Touch(m_dir / name);
        files.append(Q(m_dir / name));
    }
    AddFiles(page, files);
    Presenter().Clear();
    // The list now has files but none is selected, which gives a third message.
    Click(page, 1023);
    EXPECT_EQ(Presenter().Texts(), QStringList{"No file(s) selected to remove."});

    auto* tree = Find<QTreeWidget>(page, 1021);
    // Rows that are not neighbours are chosen on purpose. Removing a row moves the later ones up,
    // so a removal that lost track of this would take the wrong files. Only 2.pdf and 4.pdf may
    // remain.
    for (int i : {0, 2, 4})
        tree->topLevelItem(i)->setSelected(true);
    Click(page, 1023);
    EXPECT_EQ(Entries(page), (QStringList{files[1], files[3]}));
    EXPECT_EQ(TextOf(page, 1029), "2");

    Click(page, 1009);
    EXPECT_TRUE(Entries(page).isEmpty());
    EXPECT_FALSE(Shown(page, 1028));
    EXPECT_FALSE(Shown(page, 1029));
    // The label is emptied as well as hidden, so no old count is left in it.
    EXPECT_EQ(TextOf(page, 1029), "");

    Presenter().Clear();
    Click(page, 1008);
    EXPECT_EQ(Presenter().Texts(), QStringList{"Please add PDF file(s) to continue the recovery process."});
}

TEST_F(SourcePagesTest, EveryCommandIsRefusedWhileAListWorkerRuns)
{
    auto* page = OpenListPage();
    Touch(m_dir / "a.pdf");
    Touch(m_dir / "b.pdf");
    // Puts a.pdf in the list so that the second adding meets a duplicate.
    AddFiles(page, {Q(m_dir / "a.pdf")});

    // The duplicate message comes while the worker waits in the middle of its run.
    QStringList refusals;
    bool checked = false;
    // The hook runs while the duplicate message is up, so its clicks reach the page in the middle
    // of a run. The refusals they cause call the hook again, and the text test and the flag make
    // it return at once.
    Presenter().onMessage = [&](const QString& text) {
        if (checked || !text.endsWith("already exist in the list."))
            return;
        checked = true;
        EXPECT_TRUE(Shown(page, 1033));
        EXPECT_FALSE(Shown(page, 1008));
        EXPECT_TRUE(Shown(page, 1032));
        EXPECT_EQ(TextOf(page, 1032), "Please wait while process is running.....");
        // Marks where the refusals begin in the recorded messages.
        const size_t before = Presenter().messages.size();
        // Next is hidden during the run but is clicked too, since a click made from code still
        // reaches a hidden button. The eight clicks must give eight refusals in this order.
        for (int id : {1025, 1022, 1023, 1009, 1010, 1008, 2, 1007})
            Click(page, id);
        for (size_t i = before; i < Presenter().messages.size(); ++i)
            refusals.append(Presenter().messages[i].text);
    };
    FakeChooser().sourceFiles = {Q(m_dir / "a.pdf"), Q(m_dir / "b.pdf")};
    Click(page, 1025);
    WaitIdle(page);
    // Without this check, a hook that never ran would show up only as an empty list of refusals.
    EXPECT_TRUE(checked);
    EXPECT_EQ(refusals, (QStringList{
                            "Please stop the running process to add file(s) in the list.",
                            "Please stop the running process to search file(s) in the selected folder.",
                            "Please stop the running process to remove file(s) from the list.",
                            "Please stop the running process to remove file(s) from the list.",
                            "Please wait while process is running....",
                            "Please wait while process is running....",
                            "Please wait while process is running....",
                            "Please wait while process is running....",
                        }));
    EXPECT_TRUE(page->isVisible());
    // The file after the duplicate was still added, so the refused commands did not disturb the
    // run.
    EXPECT_EQ(Entries(page), (QStringList{Q(m_dir / "a.pdf"), Q(m_dir / "b.pdf")}));
}

TEST_F(SourcePagesTest, StopAnsweredNoGoesOnAndYesEndsTheAdding)
{
    auto* page = OpenListPage();
    QStringList files;
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) {
        Touch(m_dir / name);
        files.append(Q(m_dir / name));
    }
    AddFiles(page, {files[0]});

    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        // Each round starts again with a.pdf alone in the list, so both answers are tested from
        // the same state.
        Click(page, 1009);  // Remove All
        AddFiles(page, {files[0]});
        Presenter().Clear();
        Presenter().onMessage = [&](const QString& text) {
            if (!text.endsWith("already exist in the list."))
                return;
            // The answer is queued just before Stop is clicked. At that moment the worker waits at
            // a.pdf and has not yet reached the other two files.
            Presenter().answers = {yes};
            Click(page, 1033);
        };
        AddFiles(page, {files[0], files[1], files[2]});
        // The hook refers to variables of this loop, so it is taken away before they go out of
        // scope.
        Presenter().onMessage = nullptr;
        // One message is the duplicate and the other is the question that Stop asks.
        ASSERT_EQ(Presenter().messages.size(), 2u);
        EXPECT_EQ(Presenter().messages[1].text, "Are you sure to stop the running process?");
        EXPECT_EQ(Presenter().messages[1].icon, QMessageBox::Information);
        // After Yes only the a.pdf from before is left. After No, b.pdf and c.pdf are added as
        // well, which makes 3.
        EXPECT_EQ(Entries(page).size(), yes ? 1 : 3);
        EXPECT_EQ(TextOf(page, 1029), yes ? "1" : "3");
        EXPECT_TRUE(Shown(page, 1008));
        EXPECT_FALSE(Shown(page, 1033));
    }
}

TEST_F(SourcePagesTest, ListPageHandsOverToTheModePageAndHomeKeepsIt)
{
    auto* page = OpenListPage();
    Touch(m_dir / "a.pdf");
    AddFiles(page, {Q(m_dir / "a.pdf")});
    Click(page, 1008);
    auto* mode = Newest<CVarkelPDFRecModeDlg>();
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(VisiblePage(), mode);
    EXPECT_TRUE(Shown(mode, 1031));

    // Home shows the first page; the list page stays hidden with its list.
    const fs::path scratch = GetScratchFolder();
    Click(mode, 1031);
    EXPECT_EQ(VisiblePage(), m_first.data());
    EXPECT_TRUE(fs::exists(scratch));  // the mode page leaves the scratch folder alone
    EXPECT_EQ(Entries(page).size(), 1);

    // Next on the first page replaces it with a fresh, empty list page.
    QPointer<CVarkelMultiplePDFFilesDlg> stale = page;
    Click(m_first, 1008);
    // The old list page has to be gone by the time the click returns, without any flushing of
    // deletions. Pointers to it are invalid from here on.
    EXPECT_TRUE(stale.isNull());
    auto* fresh = Newest<CVarkelMultiplePDFFilesDlg>();
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(Entries(fresh).isEmpty());
    EXPECT_EQ(TheRecoveryJob().m_pFileListCtrl, fresh);

    // Back destroys the list page and clears the scratch folder.
    QPointer<CVarkelMultiplePDFFilesDlg> back = fresh;
    // Called for its effect, so that the folder is there for Back to remove.
    GetScratchFolder();
    Click(fresh, 1010);
    FlushDeletes();
    EXPECT_TRUE(back.isNull());
    // The job's pointer has to be cleared along with the page, or later code could reach a
    // destroyed list.
    EXPECT_EQ(TheRecoveryJob().m_pFileListCtrl, nullptr);
    EXPECT_EQ(VisiblePage(), m_first.data());
    EXPECT_FALSE(fs::exists(scratch));
}

}  // namespace

// Runs one file after another through Next on the first page and checks whether a password was
// asked for, whether the mode page opened and which password the job holds.
TEST_F(SourcePagesTest, PasswordIsAskedOnlyWhenTheFileNeedsOne)
{
    // The encrypted files are made with qpdf, so without it the test is skipped and not failed.
    if (!fixture::QpdfAvailable())
        GTEST_SKIP() << "qpdf is not installed";
    fixture::WriteFile(m_dir / "plain.pdf", fixture::BuildPdf(fixture::PdfSpec{}).bytes);
    const fixture::Protection& aes256 = fixture::AllProtections().back();
    // With an empty user password the file is encrypted but opens without a prompt. The locked
    // file below needs one of its two passwords.
    ASSERT_TRUE(fixture::Encrypt(m_dir / "plain.pdf", m_dir / "open.pdf", aes256, "", "owner-pw"));
    ASSERT_TRUE(fixture::Encrypt(m_dir / "plain.pdf", m_dir / "locked.pdf", aes256, "user-pw", "owner-pw"));

    struct Case {
        const char* file;
        std::deque<QString> typed;   // none: the prompt is cancelled
        bool asked;
        // Whether the mode page must open. When it must not, the first page has to stay visible.
        bool proceeds;
        // Compared only in the cases that proceed.
        std::string jobPassword;
    };
    const Case cases[] = {
        {"plain.pdf", {}, false, true, ""},
        {"open.pdf", {}, false, true, ""},
        {"locked.pdf", {}, true, false, ""},
        {"locked.pdf", {"wrong"}, true, false, ""},
        {"locked.pdf", {"user-pw"}, true, true, "user-pw"},
        {"locked.pdf", {"owner-pw"}, true, true, "owner-pw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.typed.empty() ? "" : ", typed " + c.typed.front().toStdString()));
        // A password left from an earlier file. The cases that expect an empty one show that Next
        // replaces it even when nothing is asked.
        TheRecoveryJob().m_strPassword = "earlier";
        Presenter().Clear();
        Presenter().passwords = c.typed;
        Find<QLineEdit>(m_first, 1002)->setText(Q(m_dir / c.file));
        Click(m_first, 1008);

        const bool asked = !Presenter().messages.empty() && Presenter().messages[0].kind == ShownMessage::Password;
        EXPECT_EQ(asked, c.asked);
        QPointer<CVarkelPDFRecModeDlg> mode = Newest<CVarkelPDFRecModeDlg>();
        if (!c.proceeds) {
            EXPECT_EQ(VisiblePage(), m_first.data());
            // A cancelled prompt is the only message. A wrong password adds the notice about it,
            // which makes two, and the prompt does not come a second time.
            EXPECT_EQ(Presenter().messages.size(), c.typed.empty() ? 1u : 2u);
            if (!c.typed.empty()) {
                EXPECT_EQ(Presenter().messages.back().text, QString::fromLatin1(kWrongPassword));
            }
            continue;
        }
        ASSERT_NE(mode, nullptr);
        EXPECT_EQ(VisiblePage(), mode.data());
        EXPECT_EQ(TheRecoveryJob().m_strPassword, c.jobPassword);
        // Back returns to the first page and removes the mode page, so the next case cannot pick
        // up this one as the newest.
        Click(mode, 1010);
        FlushDeletes();
    }
    // The job is shared by the tests of this program, so no password is left for the next one.
    TheRecoveryJob().m_strPassword.clear();
}
