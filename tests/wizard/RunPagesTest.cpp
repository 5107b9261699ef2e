// The preview and save pages with the real runs: a single file in both modes
// from the first page to the saved output, a list of files straight to the
// save page, the refusals while a run works, Stop, and leaving the pages with
// the scratch folder cleared.
#include "tests/wizard/WizardTestSupport.h"

#include "jobs/SaveRun.h"
#include "jobs/ScratchFolder.h"
#include "pages/CVarkelMultiplePDFFilesDlg.h"
#include "pages/CVarkelPDFFilePreviewDlg.h"
#include "pages/CVarkelPDFRecDlgProjDlg.h"
#include "pages/CVarkelPDFRecModeDlg.h"
#include "pages/CVarkelPDFSaveFileDlg.h"
#include "pages/ThumbnailList.h"
#include "jobs/Thumbnail.h"
#include "runstate/RecoveryJob.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/runs/RunTestSupport.h"

#include <QCheckBox>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <map>

using namespace wizardtest;
namespace fs = std::filesystem;

namespace {

QString Q(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// A damaged file: three pages, two images, its cross-reference table blanked.
fs::path DamagedPdf(const fs::path& path, int pages = 3, int images = 2)
{
    fixture::PdfSpec spec;
    spec.pages = pages;
    for (int i = 0; i < images; ++i)
        spec.images.push_back(fixture::ImageSpec{});
    fixture::PdfFile file = fixture::BuildPdf(spec);
    fixture::BlankXref(file);
    fixture::WriteFile(path, file.bytes);
    return path;
}

std::vector<fs::path> Children(const fs::path& folder)
{
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
        found.push_back(entry.path());
    return found;
}

// Runs an action the first time the watched widget is shown.
class OnShow : public QObject {
public:
    explicit OnShow(std::function<void()> action) : m_action(std::move(action)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show && m_action) {
            auto action = std::move(m_action);
            m_action = nullptr;
            action();
        }
        return false;
    }

private:
    std::function<void()> m_action;
};

class RunPagesTest : public WizardTest {
protected:
    // First page -> mode page -> preview page, with the run finished.
    CVarkelPDFFilePreviewDlg* OpenPreview(const fs::path& source, int mode)
    {
        Find<QLineEdit>(m_first, 1002)->setText(Q(source));
        Click(m_first, 1008);
        auto* modePage = Newest<CVarkelPDFRecModeDlg>();
        EXPECT_NE(modePage, nullptr);
        if (modePage == nullptr)
            return nullptr;
        Click(modePage, mode == 1 ? 1011 : 1012);
        Click(modePage, 1008);
        auto* preview = Newest<CVarkelPDFFilePreviewDlg>();
        EXPECT_NE(preview, nullptr);
        if (preview != nullptr)
            WaitForPreview(preview);
        return preview;
    }

    static void WaitForPreview(CVarkelPDFFilePreviewDlg* preview)
    {
        ASSERT_TRUE(WaitForWorkers());
        EXPECT_TRUE(Find(preview, 1009)->isEnabled());
    }

    // ... -> preview page -> save page (Standard mode).
    CVarkelPDFSaveFileDlg* OpenSave(const fs::path& source, CVarkelPDFFilePreviewDlg** preview)
    {
        *preview = OpenPreview(source, 1);
        if (*preview == nullptr)
            return nullptr;
        Click(*preview, 1008);
        return Newest<CVarkelPDFSaveFileDlg>();
    }

    // First page -> list page with the PDF files found in a folder tree.
    CVarkelMultiplePDFFilesDlg* SearchedList(const fs::path& folder)
    {
        Click(m_first, 1001);
        Click(m_first, 1008);
        auto* list = Newest<CVarkelMultiplePDFFilesDlg>();
        EXPECT_NE(list, nullptr);
        if (list == nullptr)
            return nullptr;
        FakeChooser().folder = Q(folder);
        Click(list, 1022);
        EXPECT_TRUE(WaitUntil([list] { return !list->IsListBusy(); }));
        return list;
    }

    // Presses Save and waits for the completion message.
    static QString SaveAndWait(CVarkelPDFSaveFileDlg* save)
    {
        const size_t before = Presenter().messages.size();
        Click(save, 1034);
        EXPECT_TRUE(WaitForWorkers());
        EXPECT_GT(Presenter().messages.size(), before);
        return Presenter().messages.back().text;
    }

    static QStringList ItemTexts(CVarkelPDFFilePreviewDlg* preview)
    {
        auto* list = Find<QListWidget>(preview, 1015);
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts.append(list->item(i)->text());
        return texts;
    }

    fixture::TempDir m_dir;
};

class SingleFileTest : public RunPagesTest, public ::testing::WithParamInterface<int> {};

TEST_P(SingleFileTest, PreviewListsThumbnailsAndSaveWritesTheOutputFolder)
{
    const fs::path source = DamagedPdf(m_dir / "report.pdf");
    auto* preview = OpenPreview(source, GetParam());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(TheRecoveryJob().m_nRecoveryMode, GetParam());
    EXPECT_EQ(preview->m_nRecoveryMode, GetParam());

    // Three pages and two images, labelled in order, with their count.
    const QStringList items = ItemTexts(preview);
    ASSERT_EQ(items.size(), 5) << items.join(",").toStdString();
    for (int i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i], QString("Image%1").arg(i));
    EXPECT_FALSE(Find<QListWidget>(preview, 1015)->item(0)->icon().isNull());
    EXPECT_TRUE(Shown(preview, 1017));
    EXPECT_TRUE(Shown(preview, 1036));
    EXPECT_EQ(TextOf(preview, 1017), "Total images found:");
    EXPECT_EQ(TextOf(preview, 1036), "5");
    EXPECT_TRUE(Shown(preview, 1008));
    for (int id : {1033, 1027, 1011})
        EXPECT_FALSE(Shown(preview, id)) << id;
    EXPECT_EQ(TheRecoveryJob().m_nProcessRunning.load(), 0);

    // Next: the preview's scratch files go, the save page comes.
    const fs::path scratch = preview->m_strScratchFolder;
    ASSERT_TRUE(fs::exists(scratch));
    Click(preview, 1008);
    auto* save = Newest<CVarkelPDFSaveFileDlg>();
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(VisiblePage(), save);
    EXPECT_TRUE(Children(scratch).empty());
    EXPECT_FALSE(Shown(save, 1009));

    const fs::path out = m_dir / "out";
    fs::create_directories(out);
    Find<QLineEdit>(save, 1016)->setText(Q(out));
    Find<QCheckBox>(save, 1000)->setChecked(true);
    const QString message = SaveAndWait(save);
    EXPECT_EQ(message.section('\n', 0, 0), kSaveSuccessMessage);
    EXPECT_EQ(Presenter().messages.back().kind, ShownMessage::Notice);

    const std::vector<fs::path> folders = Children(out);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_TRUE(message.endsWith(" saved as " + Q(folders[0] / "report.pdf") + " (3 pages)")) << message.toStdString();
    const std::string folder = folders[0].filename().string();
    EXPECT_TRUE(folder.ends_with("REPORT.PDF")) << folder;
    EXPECT_TRUE(fs::exists(folders[0] / "report.pdf"));
    EXPECT_GT(fs::file_size(folders[0] / "report.pdf"), 0u);
    int images = 0;
    for (const fs::path& file : Children(folders[0]))
        images += file.filename().string().starts_with("img-") ? 1 : 0;
    EXPECT_EQ(images, 2);

    // The page is idle again: Save shown, Stop, bar and status hidden, options enabled.
    EXPECT_TRUE(Shown(save, 1034));
    for (int id : {1009, 1027, 1013})
        EXPECT_FALSE(Shown(save, id)) << id;
    for (int id : {1016, 1011, 1000, 1001, 1012})
        EXPECT_TRUE(Find(save, id)->isEnabled()) << id;
}

INSTANTIATE_TEST_SUITE_P(Modes, SingleFileTest, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "Standard" : "Advanced"; });

TEST_F(RunPagesTest, ListOfFilesGoesStraightToSaveAndSavesEveryFile)
{
    const fs::path inputs = m_dir / "in";
    fs::create_directories(inputs / "sub");
    DamagedPdf(inputs / "one.pdf", 1, 0);
    DamagedPdf(inputs / "sub" / "TWO.PDF", 2, 1);
    DamagedPdf(m_dir / "three.pdf", 1, 1);
    auto* list = SearchedList(inputs);
    ASSERT_NE(list, nullptr);
    FakeChooser().sourceFiles = {Q(m_dir / "three.pdf")};
    Click(list, 1025);
    ASSERT_TRUE(WaitUntil([list] { return !list->IsListBusy(); }));
    ASSERT_EQ(list->GetItemCount(), 3);
    auto* tree = Find<QTreeWidget>(list, 1021);
    tree->topLevelItem(2)->setSelected(true);
    Click(list, 1023);
    ASSERT_EQ(list->GetItemCount(), 2);

    Click(list, 1008);
    auto* mode = Newest<CVarkelPDFRecModeDlg>();
    ASSERT_NE(mode, nullptr);
    Click(mode, 1012);
    Click(mode, 1008);
    EXPECT_EQ(Newest<CVarkelPDFFilePreviewDlg>(), nullptr);
    auto* save = Newest<CVarkelPDFSaveFileDlg>();
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(VisiblePage(), save);
    EXPECT_EQ(save->m_nSourceKind, 2);
    EXPECT_EQ(save->m_nRecoveryMode, 2);

    // Beside each source: the destination edit is neither needed nor read.
    Click(save, 1012);
    EXPECT_FALSE(Find(save, 1016)->isEnabled());
    EXPECT_FALSE(Find(save, 1011)->isEnabled());
    EXPECT_EQ(SaveAndWait(save).section('\n', 0, 0), kSaveSuccessMessage);
    int outputs = 0;
    for (const fs::path& folder : {inputs, inputs / "sub"})
        for (const fs::path& child : Children(folder))
            outputs += fs::is_directory(child) && child.filename() != "sub" ? 1 : 0;
    EXPECT_EQ(outputs, 2);
    EXPECT_FALSE(Find(save, 1016)->isEnabled());  // still follows the check box
}

class SameNamesTest : public RunPagesTest, public ::testing::WithParamInterface<int> {};

TEST_P(SameNamesTest, ListWithOneNameInSeveralFoldersKeepsEveryOutput)
{
    // Sources named alike with different page counts, found by a folder
    // search and saved into one destination in one run: each keeps an output
    // of its own, and the completion text names every path written.
    const fs::path inputs = m_dir / "in";
    const std::map<fs::path, int> pagesOf = {
        {inputs / "a" / "report.pdf", 2}, {inputs / "b" / "report.pdf", 5}, {inputs / "c" / "report.pdf", 3}};
    for (const auto& [source, pages] : pagesOf) {
        fs::create_directories(source.parent_path());
        DamagedPdf(source, pages, 0);
    }
    auto* list = SearchedList(inputs);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), 3);

    Click(list, 1008);
    auto* mode = Newest<CVarkelPDFRecModeDlg>();
    ASSERT_NE(mode, nullptr);
    Click(mode, GetParam() == 1 ? 1011 : 1012);
    Click(mode, 1008);
    auto* save = Newest<CVarkelPDFSaveFileDlg>();
    ASSERT_NE(save, nullptr);
    const fs::path out = m_dir / "out";
    fs::create_directories(out);
    Find<QLineEdit>(save, 1016)->setText(Q(out));
    const QString message = SaveAndWait(save);
    const QStringList lines = message.split('\n');
    ASSERT_EQ(lines.size(), 5) << message.toStdString();
    EXPECT_EQ(lines[0], kSaveSuccessMessage);
    // The message names the report file the list left in the destination.
    const QString reportLead = "The report of every file: ";
    ASSERT_TRUE(lines[1].startsWith(reportLead)) << lines[1].toStdString();
    const fs::path reportFile = lines[1].mid(reportLead.size()).toStdString();
    EXPECT_EQ(reportFile.parent_path(), out);
    EXPECT_TRUE(reportFile.filename().string().starts_with("00-pagewright-report-")) << reportFile;
    EXPECT_EQ(reportFile.extension(), ".jsonl");

    // The list's order is the search's; each source is found by its line,
    // "SOURCE → OUTPUT, N pages, repaired".
    const QString arrow = QString::fromUtf8(" \u2192 ");
    std::map<fs::path, fs::path> written;
    for (const QString& line : lines.mid(2)) {
        const qsizetype at = line.indexOf(arrow);
        ASSERT_GT(at, 0) << line.toStdString();
        EXPECT_TRUE(line.endsWith(" pages, repaired")) << line.toStdString();
        const qsizetype from = at + arrow.size();
        written[line.left(at).toStdString()] = line.mid(from, line.indexOf(", ", from) - from).toStdString();
    }
    ASSERT_EQ(written.size(), pagesOf.size()) << message.toStdString();
    std::vector<fs::path> expected;
    for (const auto& [source, pages] : pagesOf) {
        ASSERT_TRUE(written.contains(source)) << message.toStdString();
        EXPECT_EQ(runtest::PageCount(written[source]), pages) << written[source];
        expected.push_back(written[source].parent_path());
    }

    // The report: one JSON line per source, as the command-line tool writes it.
    const std::string report = fixture::ReadFile(reportFile);
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), static_cast<long>(pagesOf.size()));
    for (const auto& [source, pages] : pagesOf) {
        EXPECT_NE(report.find("{\"source\":\"" + source.string() + "\",\"output\":\"" + written[source].string() +
                              "\",\"outcome\":\"repaired\""),
                  std::string::npos)
            << report;
    }

    // Nothing else was written: the report and a folder per source, each
    // holding its file.
    std::vector<fs::path> folders = Children(out);
    folders.erase(std::remove(folders.begin(), folders.end(), reportFile), folders.end());
    std::sort(folders.begin(), folders.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folders, expected);
    for (const fs::path& folder : folders)
        EXPECT_EQ(Children(folder), std::vector<fs::path>{folder / "report.pdf"});
}

INSTANTIATE_TEST_SUITE_P(Modes, SameNamesTest, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "Standard" : "Advanced"; });

TEST_F(RunPagesTest, SaveChecksTheDestinationAndBrowsesForIt)
{
    CVarkelPDFFilePreviewDlg* preview = nullptr;
    auto* save = OpenSave(DamagedPdf(m_dir / "a.pdf", 1, 0), &preview);
    ASSERT_NE(save, nullptr);

    Presenter().Clear();
    Click(save, 1034);
    Find<QLineEdit>(save, 1016)->setText(Q(m_dir / "missing"));
    Click(save, 1034);
    EXPECT_EQ(Presenter().Texts(), (QStringList{"Please select valid destination folder path to save PDF files.",
                                                "Please select valid destination folder path to save PDF files."}));
    EXPECT_TRUE(Shown(save, 1034));

    fs::create_directories(m_dir / "picked");
    FakeChooser().folder = "  " + Q(m_dir / "picked") + "\t";
    Click(save, 1011);
    EXPECT_EQ(FakeChooser().folderTitles, QStringList{"Select location to select file(s)."});
    EXPECT_EQ(TextOf(save, 1016), Q(m_dir / "picked"));

    Click(save, 1012);
    EXPECT_FALSE(Find(save, 1016)->isEnabled());
    Click(save, 1012);
    EXPECT_TRUE(Find(save, 1016)->isEnabled());
    EXPECT_EQ(TextOf(save, 1016), Q(m_dir / "picked"));
}

// The preview opens with its thumbnails focused (its first control waits
// disabled for the run), so Enter goes on to the save page, not to Help.
TEST_F(RunPagesTest, PreviewOpensOnItsThumbnailsAndEnterGoesNext)
{
    auto* preview = OpenPreview(DamagedPdf(m_dir / "a.pdf", 1, 0), 1);
    ASSERT_NE(preview, nullptr);
    ASSERT_EQ(preview->focusWidget(), Find(preview, 1015));
    QTest::keyClick(preview->focusWidget(), Qt::Key_Return);
    EXPECT_NE(Newest<CVarkelPDFSaveFileDlg>(), nullptr);
}

TEST_F(RunPagesTest, LeavingIsRefusedWhileARunWorks)
{
    const fs::path source = DamagedPdf(m_dir / "a.pdf", 1, 0);
    auto* preview = OpenPreview(source, 1);
    ASSERT_NE(preview, nullptr);

    // The pages read the job's running flag; a run sets it while it works.
    Presenter().Clear();
    TheRecoveryJob().m_nProcessRunning = 1;
    for (int id : {1031, 1010, 2, 1007})
        Click(preview, id);
    TheRecoveryJob().m_nProcessRunning = 0;
    EXPECT_EQ(Presenter().Texts(), QStringList(4, "Please wait for the running process."));
    EXPECT_EQ(VisiblePage(), preview);

    Click(preview, 1008);
    auto* save = Newest<CVarkelPDFSaveFileDlg>();
    ASSERT_NE(save, nullptr);
    Presenter().Clear();
    TheRecoveryJob().m_nProcessRunning = 1;
    for (int id : {1031, 1010, 2, 1007, 1011})
        Click(save, id);
    TheRecoveryJob().m_nProcessRunning = 0;
    EXPECT_EQ(Presenter().Texts(), (QStringList{
                                       "Please wait while process is running.",
                                       "Please wait while process is running....",
                                       "Please wait while process is running....",
                                       "Please wait while process is running....",
                                       "Please wait while process is running.",
                                   }));
    EXPECT_EQ(VisiblePage(), save);
    EXPECT_TRUE(FakeChooser().folderTitles.isEmpty());
}

TEST_F(RunPagesTest, StopAsksOnlyWhileARunWorksAndClearsTheFlagOnYes)
{
    CVarkelPDFFilePreviewDlg* preview = nullptr;
    auto* save = OpenSave(DamagedPdf(m_dir / "a.pdf", 1, 0), &preview);
    ASSERT_NE(save, nullptr);

    for (auto [page, stop] : {std::pair<QWidget*, int>{preview, 1033}, {save, 1009}}) {
        Presenter().Clear();
        Click(page, stop);  // idle: no question
        EXPECT_TRUE(Presenter().messages.empty());

        TheRecoveryJob().m_nProcessRunning = 1;
        Presenter().answers = {false, true};
        Click(page, stop);
        EXPECT_EQ(TheRecoveryJob().m_nProcessRunning.load(), 1);
        Click(page, stop);
        EXPECT_EQ(TheRecoveryJob().m_nProcessRunning.load(), 0);
        ASSERT_EQ(Presenter().messages.size(), 2u);
        for (const ShownMessage& message : Presenter().messages) {
            EXPECT_EQ(message.text, "Are you sure to stop the running process?");
            EXPECT_EQ(message.icon, QMessageBox::Information);
        }
    }
}

TEST_F(RunPagesTest, StopConfirmedAsThePreviewStartsLeavesTheListEmpty)
{
    Find<QLineEdit>(m_first, 1002)->setText(Q(DamagedPdf(m_dir / "a.pdf", 4, 2)));
    Click(m_first, 1008);
    auto* mode = Newest<CVarkelPDFRecModeDlg>();
    ASSERT_NE(mode, nullptr);
    Click(mode, 1008);
    auto* preview = Newest<CVarkelPDFFilePreviewDlg>();
    ASSERT_NE(preview, nullptr);
    // The run shows Stop as it begins; Stop is pressed and confirmed right then.
    OnShow stopAtOnce([preview] {
        Presenter().answers = {true};
        Click(preview, 1033);
    });
    Find(preview, 1033)->installEventFilter(&stopAtOnce);
    ASSERT_TRUE(WaitForWorkers());

    EXPECT_EQ(Presenter().Texts(), QStringList{"Are you sure to stop the running process?"});
    EXPECT_TRUE(ItemTexts(preview).isEmpty());
    EXPECT_FALSE(Shown(preview, 1017));
    EXPECT_FALSE(Shown(preview, 1036));
    EXPECT_FALSE(Shown(preview, 1033));
    EXPECT_TRUE(Shown(preview, 1008));
    EXPECT_TRUE(Find(preview, 1009)->isEnabled());
    // The page says that the run was stopped, not that it found nothing.
    EXPECT_TRUE(Shown(preview, 1011));
    EXPECT_TRUE(TextOf(preview, 1011).startsWith("Stopped while ")) << TextOf(preview, 1011).toStdString();
}

// A file that is no PDF: the preview lists nothing and says what the save
// says, before the user goes on to it.
TEST_F(RunPagesTest, PreviewOfAFileThatIsNoPdfSaysWhatTheSaveSays)
{
    const fs::path source = m_dir / "letter.pdf";
    fixture::WriteFile(source, "Dear reader,\nthis is plain text.\n");
    auto* preview = OpenPreview(source, 1);
    ASSERT_NE(preview, nullptr);
    ASSERT_EQ(Presenter().messages.size(), 1u);
    const QString said = Presenter().messages[0].text;
    EXPECT_TRUE(said.contains(Q(source) + ": not repaired: not a PDF file")) << said.toStdString();
    EXPECT_TRUE(ItemTexts(preview).isEmpty());
    EXPECT_FALSE(Shown(preview, 1017));
    EXPECT_FALSE(Shown(preview, 1036));
    EXPECT_TRUE(Shown(preview, 1011));
    EXPECT_EQ(TextOf(preview, 1011), "Not repaired: not a PDF file");

    Click(preview, 1008);
    auto* save = Newest<CVarkelPDFSaveFileDlg>();
    ASSERT_NE(save, nullptr);
    fs::create_directories(m_dir / "out");
    Find<QLineEdit>(save, 1016)->setText(Q(m_dir / "out"));
    EXPECT_EQ(SaveAndWait(save), said);
}

TEST_F(RunPagesTest, StopConfirmedDuringASaveIsReportedAsAStop)
{
    CVarkelPDFFilePreviewDlg* preview = nullptr;
    auto* save = OpenSave(DamagedPdf(m_dir / "a.pdf", 4, 2), &preview);
    ASSERT_NE(save, nullptr);
    fs::create_directories(m_dir / "out");
    Find<QLineEdit>(save, 1016)->setText(Q(m_dir / "out"));
    OnShow stopAtOnce([save] {
        Presenter().answers = {true};
        Click(save, 1009);
    });
    Find(save, 1009)->installEventFilter(&stopAtOnce);
    const QString message = SaveAndWait(save);
    EXPECT_NE(message, kSaveSuccessMessage);
    EXPECT_TRUE(message.startsWith("The recovery was stopped.")) << message.toStdString();
    EXPECT_TRUE(Shown(save, 1034));
    EXPECT_FALSE(Shown(save, 1009));
}

TEST_F(RunPagesTest, BackAndHomeClearTheScratchFolder)
{
    const fs::path source = DamagedPdf(m_dir / "a.pdf", 2, 1);
    QPointer<CVarkelPDFFilePreviewDlg> preview = OpenPreview(source, 1);
    ASSERT_FALSE(preview.isNull());
    const fs::path scratch = preview->m_strScratchFolder;
    ASSERT_FALSE(Children(scratch).empty());

    // Back: the mode page again, with its choice kept; the preview goes.
    Click(preview, 1010);
    FlushDeletes();
    EXPECT_TRUE(preview.isNull());
    auto* mode = Newest<CVarkelPDFRecModeDlg>();
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(VisiblePage(), mode);
    EXPECT_FALSE(fs::exists(scratch));

    // Home: the first page; the scratch folder goes again.
    Click(mode, 1008);
    preview = Newest<CVarkelPDFFilePreviewDlg>();
    ASSERT_FALSE(preview.isNull());
    WaitForPreview(preview);
    EXPECT_TRUE(fs::exists(scratch));
    Click(preview, 1031);
    EXPECT_EQ(VisiblePage(), m_first.data());
    EXPECT_FALSE(fs::exists(scratch));

    // The save page's Back shows the preview and runs it again from the start.
    Click(m_first, 1008);
    mode = Newest<CVarkelPDFRecModeDlg>();
    Click(mode, 1008);
    preview = Newest<CVarkelPDFFilePreviewDlg>();
    WaitForPreview(preview);
    Click(preview, 1008);
    QPointer<CVarkelPDFSaveFileDlg> save = Newest<CVarkelPDFSaveFileDlg>();
    ASSERT_FALSE(save.isNull());
    Click(save, 1010);
    FlushDeletes();
    EXPECT_TRUE(save.isNull());
    EXPECT_EQ(VisiblePage(), preview.data());
    WaitForPreview(preview);
    EXPECT_EQ(ItemTexts(preview).size(), 3);
    EXPECT_EQ(TextOf(preview, 1036), "3");
}

TEST_F(RunPagesTest, ShowPreviewExportsTheRepairedFileAndOpensIt)
{
    const fs::path source = DamagedPdf(m_dir / "a.pdf", 1, 0);
    auto* preview = OpenPreview(source, 1);
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(Shown(preview, 1009));
    fs::create_directories(m_dir / "view");
    FakeChooser().folder = Q(m_dir / "view");
    Click(preview, 1009);
    ASSERT_EQ(FakeDesktop().opened.size(), 1u);
    const fs::path exported = FakeDesktop().opened[0].toLocalFile().toStdString();
    EXPECT_EQ(exported.parent_path(), m_dir / "view");
    EXPECT_TRUE(exported.filename().string().ends_with("VRKREP_a.pdf"));
    EXPECT_TRUE(fs::exists(exported));

    // The preview copy stays: a second click shows it again. With no viewer
    // on the desktop, the page says where the copy is.
    FakeDesktop().opens = false;
    Click(preview, 1009);
    ASSERT_EQ(FakeDesktop().opened.size(), 2u);
    const fs::path second = FakeDesktop().opened[1].toLocalFile().toStdString();
    EXPECT_TRUE(fs::exists(second));
    EXPECT_EQ(Presenter().Texts(), QStringList{QString::fromLatin1(kNoViewer) + Q(second)});
}

// The list holds files, loads a thumbnail when its item is drawn and keeps
// only the latest few hundred loaded: a long document costs no more memory.
TEST(ThumbnailList, LoadsWhatIsDrawnAndKeepsOnlyTheLatest)
{
    fixture::TempDir dir;
    QImage thumbnail(kThumbnailSize, kThumbnailSize, QImage::Format_ARGB32);
    thumbnail.fill(Qt::red);
    auto list = std::make_shared<ThumbnailList>();
    const int stored = ThumbnailList::kLoadedAtMost + 8;
    for (int i = 0; i < stored; ++i) {
        const fs::path file = dir / ("t" + std::to_string(i) + ".png");
        ASSERT_TRUE(StoreThumbnail(thumbnail, file));
        list->AddFile(file);
    }
    list->AddFile(dir / "never-written.png");
    list->AddImage(thumbnail);
    ASSERT_EQ(list->Count(), stored + 2);

    // Every stored thumbnail is drawn once, through its list item.
    for (int i = 0; i < stored; ++i) {
        const ThumbnailItem item("Image" + QString::number(i), list, i);
        EXPECT_EQ(item.icon().pixmap(kThumbnailSize).toImage().pixelColor(100, 100), QColor(Qt::red)) << i;
    }
    EXPECT_TRUE(list->Icon(stored).isNull());          // its file was never written
    EXPECT_FALSE(list->Icon(stored + 1).isNull());     // held in memory
    EXPECT_TRUE(list->Icon(-1).isNull());
    EXPECT_TRUE(list->Icon(stored + 2).isNull());

    // With the files gone, only the latest drawn are still there.
    for (int i = 0; i < stored; ++i)
        fs::remove(dir / ("t" + std::to_string(i) + ".png"));
    EXPECT_TRUE(list->Icon(0).isNull());
    EXPECT_FALSE(list->Icon(stored - 1).isNull());
    list->Clear();
    EXPECT_EQ(list->Count(), 0);
}

}  // namespace
