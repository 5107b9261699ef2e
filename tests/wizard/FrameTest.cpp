// The frame every page shares: size, header, buttons and their images, the
// keys that do nothing, moving, the Help menu, the About box, the close
// command and the single-instance refusal.
#include "tests/wizard/WizardTestSupport.h"

#include "app/CVarkelPDFRecDlgProjApp.h"
#include "app/HelpFile.h"
#include "app/SingleInstance.h"
#include "app/WizardFrame.h"
#include "jobs/SaveRun.h"
#include "jobs/ScratchFolder.h"
#include "pages/CVarkelPDFRecDlgProjDlg.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"
#include "ui/CVarkelAboutDlg.h"
#include "ui/ImageButton.h"
#include "ui/ProductSettings.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <memory>

using namespace wizardtest;

namespace {

class FrameTest : public WizardTest {};

TEST_F(FrameTest, FirstPageHasTheSharedFrame)
{
    EXPECT_EQ(m_first->objectName(), "102");
    EXPECT_EQ(m_first->size(), QSize(645, 439));
    EXPECT_EQ(m_first->windowTitle(), "Pagewright v3.0");
    EXPECT_TRUE(m_first->windowFlags() & Qt::FramelessWindowHint);

    auto* header = m_first->findChild<QLabel*>("headerBand");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->pixmap().size(), QSize(645, 65));
    EXPECT_EQ(header->geometry(), QRect(0, 0, 645, 65));

    struct Expected {
        int id;
        QString text;
        QRect place;
        QString tooltip;
    };
    const Expected buttons[] = {
        {1005, "", Dlu(393, 0, 18, 14), "Minimize the application"},
        {1007, "", Dlu(411, 0, 18, 14), "Close the application"},
        {1004, "Help", Dlu(5, 248, 55, 18), "Help for Pagewright"},
        {1008, "Next", Dlu(309, 248, 55, 18), "Click next button to continue the application"},
        {2, "Close", Dlu(370, 248, 55, 18), "Close the application"},
        {1009, "....", Dlu(378, 113, 31, 19), "Browse PDF file for recovery."},
    };
    for (const Expected& expected : buttons) {
        SCOPED_TRACE(expected.id);
        auto* button = Find<QAbstractButton>(m_first, expected.id);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), expected.text);
        EXPECT_EQ(button->geometry(), expected.place);
        EXPECT_EQ(button->toolTip(), expected.tooltip);
    }
    EXPECT_EQ(Dlu(0, 0, 430, 270), QRect(0, 0, 645, 439));
}

// Every page: the frame's size, every text wide enough to show whole, every
// image present, every control inside the page.
void ExpectPageFits(QWidget* page)
{
    SCOPED_TRACE(page->objectName().toStdString());
    EXPECT_EQ(page->size(), QSize(645, 439));
    EXPECT_EQ(page->windowTitle(), "Pagewright v3.0");
    for (QWidget* control : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control->isWindow())
            continue;
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_TRUE(page->rect().contains(control->geometry())) << control->objectName().toStdString();
        QString text;
        if (auto* label = qobject_cast<QLabel*>(control))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(control))
            text = button->text();
        if (!text.isEmpty()) {
            EXPECT_GE(control->width(), control->sizeHint().width()) << text.toStdString();
        }
        if (auto* image = qobject_cast<ImageButton*>(control)) {
            EXPECT_FALSE(image->NormalIcon().isNull());
            EXPECT_FALSE(image->HotIcon().isNull());
        }
    }
}

TEST_F(FrameTest, EveryPageShowsItsTextsAndImagesWhole)
{
    fixture::TempDir dir;
    fixture::PdfSpec spec;
    spec.images.push_back(fixture::ImageSpec{});
    fixture::WriteFile(dir / "a.pdf", fixture::BuildPdf(spec).bytes);
    m_first->findChild<QLineEdit*>("1002")->setText(QString::fromStdString((dir / "a.pdf").string()));

    // Each page is checked while it is shown: the first page's Next after
    // Home replaces the pages of the earlier way.
    QStringList ids;
    auto next = [&ids](QWidget* page) {
        Click(page, 1008);
        QWidget* shown = VisiblePage();
        EXPECT_NE(shown, nullptr);
        if (shown == nullptr)
            return page;
        ids.append(shown->objectName());
        ExpectPageFits(shown);
        return shown;
    };
    ids.append(m_first->objectName());
    ExpectPageFits(m_first);
    QWidget* page = next(next(m_first));
    ASSERT_TRUE(WaitForWorkers());
    Click(next(page), 1031);
    Click(m_first, 1001);
    page = next(m_first);
    FakeChooser().sourceFiles = {QString::fromStdString((dir / "a.pdf").string())};
    Click(page, 1025);
    ASSERT_TRUE(WaitForWorkers());
    next(next(page));
    EXPECT_EQ(ids, (QStringList{"102", "131", "162", "163", "130", "131", "163"}));
}

// A page that follows, or is shown again, stands where the page before it
// was: dragged once, the wizard stays there.
TEST_F(FrameTest, EachPageTakesThePlaceOfThePageItReplaces)
{
    fixture::TempDir dir;
    fixture::WriteFile(dir / "a.pdf", fixture::BuildPdf(fixture::PdfSpec{}).bytes);
    Find<QLineEdit>(m_first, 1002)->setText(QString::fromStdString((dir / "a.pdf").string()));
    m_first->move(150, 90);
    Click(m_first, 1008);
    QWidget* mode = VisiblePage();
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode, m_frame->LastPage());
    EXPECT_EQ(mode->pos(), QPoint(150, 90));

    mode->move(210, 120);
    Click(mode, 1010);
    EXPECT_EQ(VisiblePage(), m_first.data());
    EXPECT_EQ(m_first->pos(), QPoint(210, 120));
    EXPECT_EQ(m_frame->LastPage(), m_first.data());
}

TEST_F(FrameTest, ImageButtonsShowTheirHotImageUnderTheMouse)
{
    auto* next = Find<ImageButton>(m_first, 1008);
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(next->NormalIcon().isNull());
    EXPECT_FALSE(next->HotIcon().isNull());
    EXPECT_EQ(next->iconSize(), QSize(24, 24));
    const qint64 normal = next->NormalIcon().cacheKey();
    EXPECT_EQ(next->icon().cacheKey(), normal);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(next, &enter);
    EXPECT_EQ(next->icon().cacheKey(), next->HotIcon().cacheKey());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(next, &leave);
    EXPECT_EQ(next->icon().cacheKey(), normal);

    auto* minimize = Find<ImageButton>(m_first, 1005);
    EXPECT_EQ(minimize->iconSize(), QSize(25, 18));
    EXPECT_EQ(minimize->NormalIcon().availableSizes().value(0), QSize(25, 18));
}

TEST_F(FrameTest, EnterAndEscapeDoNothing)
{
    auto* edit = Find<QLineEdit>(m_first, 1002);
    edit->setFocus();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QTest::keyClick(edit, key);
        QTest::keyClick(m_first, key);
    }
    EXPECT_TRUE(m_first->isVisible());
    EXPECT_TRUE(Presenter().messages.empty());
    EXPECT_TRUE(VisiblePage() == m_first);
}

TEST_F(FrameTest, DraggingAFreePointMovesThePage)
{
    m_first->move(100, 100);
    const QPoint before = m_first->pos();
    const QPoint grab(300, 100);  // between the header and the first frame
    ASSERT_EQ(m_first->childAt(grab), nullptr);
    QTest::mousePress(m_first, Qt::LeftButton, {}, grab);
    QMouseEvent move(QEvent::MouseMove, QPointF(grab + QPoint(40, 25)),
                     QPointF(m_first->mapToGlobal(grab + QPoint(40, 25))), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(m_first, &move);
    QTest::mouseRelease(m_first, Qt::LeftButton, {}, grab + QPoint(40, 25));
    EXPECT_EQ(m_first->pos(), before + QPoint(40, 25));
}

TEST_F(FrameTest, HelpMenuOpensTheHelpFileOrSaysItIsMissing)
{
    auto* menu = m_first->findChild<QMenu*>("164");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), "Menu_Help");
    EXPECT_EQ(Find<QPushButton>(m_first, 1004)->menu(), menu);
    QAction* help = menu->findChild<QAction*>("32771");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->text(), "Help");

    const std::filesystem::path file = HelpFilePath();
    std::filesystem::remove(file);
    help->trigger();
    EXPECT_EQ(Presenter().Texts(), QStringList{"Pagewright help file not found, please re-install the software."});
    EXPECT_TRUE(FakeDesktop().opened.empty());

    std::ofstream(file) << "<html></html>";
    Presenter().Clear();
    help->trigger();
    std::filesystem::remove(file);
    EXPECT_TRUE(Presenter().messages.empty());
    ASSERT_EQ(FakeDesktop().opened.size(), 1u);
    EXPECT_EQ(FakeDesktop().opened[0], QUrl::fromLocalFile(QString::fromStdString(file.string())));
}

TEST_F(FrameTest, AboutBoxIgnoresEnterAndEscapeAndClosesWithOk)
{
    QAction* about = m_first->findChild<QAction*>("32773");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->text(), "About");
    bool checked = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<CVarkelAboutDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->size(), Dlu(0, 0, 220, 124).size());
        auto* ok = box->findChild<ImageButton*>("1");
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->geometry(), Dlu(90, 98, 50, 14));
        EXPECT_EQ(ok->toolTip(), "OK");
        QTest::keyClick(box, Qt::Key_Escape);
        QTest::keyClick(ok, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_TRUE(box->isVisible());
        checked = true;
        ok->click();
    });
    about->trigger();
    EXPECT_TRUE(checked);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(FrameTest, CloseAnsweredNoChangesNothing)
{
    const std::filesystem::path scratch = GetScratchFolder();
    Click(m_first, 2);
    ASSERT_EQ(Presenter().messages.size(), 1u);
    EXPECT_EQ(Presenter().messages[0].text, "Do you want to close the application?");
    EXPECT_EQ(Presenter().messages[0].icon, QMessageBox::Question);
    EXPECT_TRUE(std::filesystem::exists(scratch));
    EXPECT_EQ(FakeDesktop().quits, 0);
    EXPECT_TRUE(FakeDesktop().opened.empty());
}

TEST_F(FrameTest, MessageBoxesShowFileNamesAsTheyAre)
{
    // A name that looks like markup on the first line is shown as typed.
    const QString text = "/in/<i>draft</i> &amp; <b>final.pdf is already in the list.";
    std::unique_ptr<QMessageBox> box(BuildMessageBox(m_first, text, QMessageBox::Information, QMessageBox::Ok));
    auto* label = box->findChild<QLabel*>("qt_msgbox_label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), text);
}

TEST_F(FrameTest, CompletionOfALongListFitsTheScreenWithEveryFileInTheDetails)
{
    SaveRunReport report;
    for (int i = 0; i < 449; ++i) {
        SaveFileResult file;
        file.source = "/scans/batch/" + std::to_string(i) + ".pdf";
        file.outcome = i % 10 == 0 ? SaveOutcome::Failed : SaveOutcome::Repaired;
        file.reason = "truncated before the first object: the file holds a PDF header and no object";
        file.outputFile = "/out/DEC-14-2026(01-27-02-PM)" + std::to_string(i) + ".PDF/" + std::to_string(i) + ".pdf";
        report.files.push_back(file);
    }
    const QString details = QString::fromStdString(CompletionDetails(report));
    std::unique_ptr<QMessageBox> box(
        BuildDetailedMessageBox(m_first, QString::fromStdString(CompletionMessage(report)), details));
    box->show();
    QPushButton* more = nullptr;
    for (QAbstractButton* button : box->buttons())
        if (box->buttonRole(button) == QMessageBox::ActionRole)
            more = qobject_cast<QPushButton*>(button);
    ASSERT_NE(more, nullptr);
    more->click();
    QCoreApplication::processEvents();

    auto* list = box->findChild<QTextEdit*>();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->toPlainText(), details);
    EXPECT_LE(box->sizeHint().height(), box->screen()->availableGeometry().height());
    EXPECT_LE(box->height(), box->screen()->availableGeometry().height());
    EXPECT_TRUE(box->button(QMessageBox::Ok)->isVisible());
}

TEST_F(FrameTest, CloseAnsweredYesClearsScratchOpensTheSetWebPageAndQuits)
{
    const std::filesystem::path scratch = GetScratchFolder();
    std::filesystem::create_directories(scratch / "nested" / "deeper");
    std::ofstream(scratch / "nested" / "deeper" / "Tmp1.pdf") << "x";
    for (int id : {2, 1007}) {
        SCOPED_TRACE(id);
        FakeDesktop() = RecordingDesktop();
        Presenter().answers = {true};
        Click(m_first, id);
        EXPECT_FALSE(std::filesystem::exists(scratch));
        EXPECT_EQ(FakeDesktop().quits, 1);
        // The product's web page opens only when the build names one.
        const QString webPage = QString::fromUtf8(kProductWebPage);
        if (webPage.isEmpty()) {
            EXPECT_TRUE(FakeDesktop().opened.empty());
        } else {
            ASSERT_EQ(FakeDesktop().opened.size(), 1u);
            EXPECT_EQ(FakeDesktop().opened[0], QUrl(webPage));
        }
    }
}

TEST_F(FrameTest, SecondInstanceIsRefusedWithoutAPage)
{
    SingleInstanceLock first;
    ASSERT_FALSE(first.AlreadyRunning());
    SingleInstanceLock second;
    ASSERT_TRUE(second.AlreadyRunning());
    m_first->hide();
    const std::filesystem::path scratch = TestTempFolder() / "VarkPDFTm3";
    std::filesystem::remove_all(scratch);

    CVarkelPDFRecDlgProjApp app;
    EXPECT_EQ(app.InitInstance(*qApp, second), 0);
    EXPECT_EQ(Presenter().Texts(), QStringList{"Another instance of application is already running"});
    EXPECT_EQ(VisiblePage(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(scratch));
}

}  // namespace
