// The frame every page shares: size, header, buttons and their images, the
// keys that do nothing, moving, the Help menu, the About box, the close
// command and the single-instance refusal.
#include "tests/wizard/WizardTestSupport.h"

#include "app/CVarkelPDFRecDlgProjApp.h"
#include "app/HelpCommand.h"
#include "app/HelpFile.h"
#include "app/SingleInstance.h"
#include "app/WizardFrame.h"
#include "jobs/SaveRun.h"
#include "jobs/ScratchFolder.h"
#include "pages/CVarkelPDFRecDlgProjDlg.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"
#include "ui/CVarkelAboutDlg.h"
#include "ui/DetailedMessageBox.h"
#include "ui/ImageButton.h"
#include "ui/ProductSettings.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <memory>

using namespace wizardtest;

namespace {

// Adds nothing to the shared wizard fixture; it only gives these tests a suite name of their own.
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

    // What a button has to show, with its place in dialog units turned into pixels by Dlu. A
    // button without a text carries only its image.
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
    // Ties the conversion behind the places above to the page's size: 430 units across become 645
    // pixels, 1.5 for each, and 270 units down become 439.
    EXPECT_EQ(Dlu(0, 0, 430, 270), QRect(0, 0, 645, 439));
}

// Every page: the frame's size, every text wide enough to show whole, every
// image present, every control inside the page.
void ExpectPageFits(QWidget* page)
{
    SCOPED_TRACE(page->objectName().toStdString());
    EXPECT_EQ(page->size(), QSize(645, 439));
    EXPECT_EQ(page->windowTitle(), "Pagewright v3.0");
    // Only direct children are visited, because geometry() is relative to the parent and can be
    // compared with the page's own rectangle only for them.
    for (QWidget* control : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Menus and dialogs can be children of the page and still be windows of their own, placed
        // in screen coordinates, so they are passed over.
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
            // sizeHint() is the width the control asks for with its present text and font, so a
            // narrower control would cut the text off.
            EXPECT_GE(control->width(), control->sizeHint().width()) << text.toStdString();
        }
        if (auto* image = qobject_cast<ImageButton*>(control)) {
            EXPECT_FALSE(image->NormalIcon().isNull());
            EXPECT_FALSE(image->HotIcon().isNull());
        }
    }
}

// Walks through the wizard twice, first with a single file and then with a list, and checks each
// page on the way. The recorded ids at the end show that the two ways differ: only the single file
// passes through page 162.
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
    // Presses Next, records the page that appears and checks it. If none appears, the old page is
    // returned, so that the nested calls below go on without a null pointer and the failure is
    // reported by the expectation.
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
    // The inner call reaches page 131 and the outer one page 162. The work started there has to
    // end before Next is pressed again.
    ASSERT_TRUE(WaitForWorkers());
    // Shows page 163 and then presses its Home button, which leads back to the first page.
    Click(next(page), 1031);
    Click(m_first, 1001);
    page = next(m_first);
    // The chooser's answer has to be in place before the button that opens it is pressed, since no
    // real file dialog is there to wait for one.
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
    // Moves the window directly instead of dragging it; only the place taken over by the next page
    // matters here.
    m_first->move(150, 90);
    Click(m_first, 1008);
    QWidget* mode = VisiblePage();
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode, m_frame->LastPage());
    EXPECT_EQ(mode->pos(), QPoint(150, 90));

    // The second page is moved as well, so going back shows that the first page takes this new
    // place and does not return to its own earlier one.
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
    // An icon's cache key identifies its image data, so equal keys show that the same icon is set,
    // without comparing pixels.
    const qint64 normal = next->NormalIcon().cacheKey();
    EXPECT_EQ(next->icon().cacheKey(), normal);
    // The enter and leave events are made by hand, so the test does not depend on where the real
    // pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(next, &enter);
    EXPECT_EQ(next->icon().cacheKey(), next->HotIcon().cacheKey());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(next, &leave);
    EXPECT_EQ(next->icon().cacheKey(), normal);

    auto* minimize = Find<ImageButton>(m_first, 1005);
    EXPECT_EQ(minimize->iconSize(), QSize(25, 18));
    // value(0) yields an invalid size when the icon has none, so a missing image fails the
    // comparison instead of crashing.
    EXPECT_EQ(minimize->NormalIcon().availableSizes().value(0), QSize(25, 18));
}

// The ids Tab stops at on a page, from its first control on.
QStringList TabStops(QWidget* page)
{
    // Walks Qt's focus chain, which is a ring, from the focused control until it comes round
    // again. The chain also holds widgets that Tab skips, so only those that belong to this
    // window, take Tab focus, are visible and are enabled get listed. Without a focused control
    // the result is empty.
    QStringList stops;
    // From the control that has the focus as the page opens, once round.
    QWidget* first = page->focusWidget();
    if (first == nullptr)
        return stops;
    QWidget* at = first;
    do {
        if (at->window() == page && (at->focusPolicy() & Qt::TabFocus) && at->isVisibleTo(page) && at->isEnabled())
            stops.append(at->objectName());
        at = at->nextInFocusChain();
    } while (at != first);
    return stops;
}

TEST_F(FrameTest, TabGoesThroughThePageThenTheBottomRowNeverTheHeader)
{
    EXPECT_EQ(TabStops(m_first), (QStringList{"1000", "1002", "1009", "1001", "1004", "1008", "2"}));
    // NoFocus keeps the header's buttons from getting the focus by a click as well, so using them
    // does not take it from the control being worked in.
    for (int id : {1005, 1007})
        EXPECT_EQ(Find(m_first, id)->focusPolicy(), Qt::NoFocus) << id;

    fixture::TempDir dir;
    fixture::WriteFile(dir / "a.pdf", fixture::BuildPdf(fixture::PdfSpec{}).bytes);
    Find<QLineEdit>(m_first, 1002)->setText(QString::fromStdString((dir / "a.pdf").string()));
    Click(m_first, 1008);
    QWidget* mode = VisiblePage();
    ASSERT_NE(mode, nullptr);
    // The bottom row follows the page's own controls here too, now with the Back button, 1010,
    // between Help and Next.
    EXPECT_EQ(TabStops(mode), (QStringList{"1011", "1026", "1012", "1027", "1004", "1010", "1008", "2"}));
}

// The three parts share one recording presenter. It is cleared between them, so each comparison
// sees only the message its own key press caused.
TEST_F(FrameTest, EnterPressesTheFocusedOrTheDefaultButtonAndEscapeAsksToClose)
{
    fixture::TempDir dir;
    fixture::WriteFile(dir / "a.pdf", fixture::BuildPdf(fixture::PdfSpec{}).bytes);
    auto* edit = Find<QLineEdit>(m_first, 1002);

    // Escape, wherever the focus is, is the close command (answered No).
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(Presenter().Texts(), QStringList{"Do you want to close the application?"});
    EXPECT_EQ(FakeDesktop().quits, 0);

    // Enter on a focused button presses it.
    Presenter().Clear();
    Find(m_first, 2)->setFocus();
    QTest::keyClick(Find(m_first, 2), Qt::Key_Return);
    EXPECT_EQ(Presenter().Texts(), QStringList{"Do you want to close the application?"});

    // Enter in the path field is Next.
    Presenter().Clear();
    edit->setText(QString::fromStdString((dir / "a.pdf").string()));
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Enter);
    // No message means that the first page accepted the path, so Enter really went on to the next
    // page and did not stop at a complaint.
    EXPECT_TRUE(Presenter().messages.empty());
    QWidget* mode = VisiblePage();
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->objectName(), "131");
}

// A page moves only when its header is dragged; a click, or a drag from
// anywhere else, leaves it where it is.
TEST_F(FrameTest, OnlyDraggingTheHeaderMovesThePage)
{
    // Before anything is dragged, the page has to stand in the middle of the screen's free area.
    const QRect screen = m_first->screen()->availableGeometry();
    EXPECT_EQ(m_first->geometry().center(), screen.center());

    auto drag = [this](QPoint from, QPoint by) {
        // The pointer's places on the screen, as they were when it was pressed.
        const QPoint origin = m_first->mapToGlobal(QPoint(0, 0));
        // Press and release are positions within the page, while the moves between them also carry
        // a screen position. That is worked out from the place noted before the press: the page
        // may move during the drag, and mapping again would then count its own movement as the
        // pointer's.
        QTest::mousePress(m_first, Qt::LeftButton, {}, from);
        for (const QPoint to : {from + by / 2, from + by}) {
            QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(origin + to), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(m_first, &move);
        }
        QTest::mouseRelease(m_first, Qt::LeftButton, {}, from + by);
    };
    m_first->move(100, 100);
    const QPoint freeSurface(300, 100);   // between the header and the first frame
    // Makes sure that the press reaches the page itself and not some control lying on it.
    ASSERT_EQ(m_first->childAt(freeSurface), nullptr);
    drag(freeSurface, QPoint(40, 25));
    EXPECT_EQ(m_first->pos(), QPoint(100, 100));

    const QPoint header(300, 30);
    // One pixel is too little to count as a drag, so a slightly unsteady click leaves the page in
    // place.
    drag(header, QPoint(1, 0));   // a click that shook a little
    EXPECT_EQ(m_first->pos(), QPoint(100, 100));
    drag(header, QPoint(40, 25));
    // The page follows the pointer by the full distance: 100 + 40 across and 100 + 25 down.
    EXPECT_EQ(m_first->pos(), QPoint(140, 125));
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
    // The test works on the path the application really looks up, so any file there is removed
    // first to get the missing case.
    std::filesystem::remove(file);
    help->trigger();
    EXPECT_EQ(Presenter().Texts(), QStringList{"Pagewright help file not found, please re-install the software."});
    EXPECT_TRUE(FakeDesktop().opened.empty());

    std::ofstream(file) << "<html></html>";
    Presenter().Clear();
    help->trigger();
    // Removed before the checks, so that a failing ASSERT does not leave the made-up help file
    // behind for other tests.
    std::filesystem::remove(file);
    EXPECT_TRUE(Presenter().messages.empty());
    ASSERT_EQ(FakeDesktop().opened.size(), 1u);
    EXPECT_EQ(FakeDesktop().opened[0], QUrl::fromLocalFile(QString::fromStdString(file.string())));

    // No program for HTML: the message names the help file.
    std::ofstream(file) << "<html></html>";
    // From here on the fake desktop reports that it could not open the file, although the file
    // exists.
    FakeDesktop().opens = false;
    help->trigger();
    std::filesystem::remove(file);
    EXPECT_EQ(Presenter().Texts(), QStringList{QString::fromLatin1(kNoHelpViewer) + QString::fromStdString(file.string())});
}

TEST_F(FrameTest, AboutBoxClosesWithOkEnterOrEscape)
{
    QAction* about = m_first->findChild<QAction*>("32773");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->text(), "About");
    // The unknown key stands for the case without a closing key, in which the OK button is clicked
    // instead.
    for (const Qt::Key key : {Qt::Key_unknown, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        bool checked = false;
        // Triggering the action blocks until the box is closed, so the checks are queued
        // beforehand and run inside the box's own event loop. Capturing by reference works because
        // the box closes before the variables go out of scope.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<CVarkelAboutDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->size(), Dlu(0, 0, 220, 124).size());
            auto* ok = box->findChild<ImageButton*>("1");
            ASSERT_NE(ok, nullptr);
            EXPECT_EQ(ok->geometry(), Dlu(90, 98, 50, 14));
            EXPECT_EQ(ok->toolTip(), "OK");
            // An ASSERT inside the lambda leaves only the lambda. This flag lets the test tell
            // whether the checks on the box were got through.
            checked = true;
            if (key == Qt::Key_unknown) {
                QTest::keyClick(box, Qt::Key_Space);   // any other key leaves it open
                EXPECT_TRUE(box->isVisible());
                ok->click();
            } else {
                QTest::keyClick(box, key);
                EXPECT_FALSE(box->isVisible());
            }
            if (box->isVisible())
                box->reject();   // the test goes on either way
        });
        about->trigger();
        EXPECT_TRUE(checked);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST_F(FrameTest, CloseAnsweredNoChangesNothing)
{
    const std::filesystem::path scratch = GetScratchFolder();
    Click(m_first, 2);
    ASSERT_EQ(Presenter().messages.size(), 1u);
    EXPECT_EQ(Presenter().messages[0].text, "Do you want to close the application?");
    EXPECT_EQ(Presenter().messages[0].icon, QMessageBox::Question);
    // Answering No must leave the scratch folder in place, because the wizard goes on and may
    // still need its files.
    EXPECT_TRUE(std::filesystem::exists(scratch));
    EXPECT_EQ(FakeDesktop().quits, 0);
    EXPECT_TRUE(FakeDesktop().opened.empty());
}

TEST_F(FrameTest, MessageBoxesShowFileNamesAsTheyAre)
{
    // A name that looks like markup on the first line is shown as typed.
    const QString text = "/in/<i>draft</i> &amp; <b>final.pdf is already in the list.";
    std::unique_ptr<QMessageBox> box(BuildMessageBox(m_first, text, QMessageBox::Information, QMessageBox::Ok));
    // This is the object name Qt itself gives the label that holds a message box's text.
    auto* label = box->findChild<QLabel*>("qt_msgbox_label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), text);
}

TEST_F(FrameTest, CompletionDetailsOfALongListAreReadableAndResizable)
{
    SaveRunReport report;
    for (int i = 0; i < 449; ++i) {
        SaveFileResult file;
        file.source = "/scans/batch/" + std::to_string(i) + ".pdf";
        // Every tenth file fails, from 0 to 440, which makes 45 failures among 449, so the details
        // mix both kinds of line.
        file.outcome = i % 10 == 0 ? SaveOutcome::Failed : SaveOutcome::Repaired;
        file.reason = "truncated before the first object: the file holds a PDF header and no object";
        file.outputFile = "/out/DEC-14-2026(01-27-02-PM)" + std::to_string(i) + ".PDF/" + std::to_string(i) + ".pdf";
        report.files.push_back(file);
    }
    const QString details = QString::fromStdString(CompletionDetails(report));
    std::unique_ptr<DetailedMessageBox> box(new DetailedMessageBox(
        m_first, QString::fromStdString(CompletionMessage(report)), details));
    box->show();
    // Showing and laying out the window happens through events, so they are processed before
    // visibility or sizes are read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(box->Details()->isVisible());
    EXPECT_EQ(box->DetailsButton()->text(), "Show Details...");
    box->DetailsButton()->click();
    QCoreApplication::processEvents();

    // Every file on a line of its own, fifteen lines at least in view.
    QPlainTextEdit* list = box->Details();
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->toPlainText(), details);
    // One block for each file means that no file is split over lines and that no heading or
    // trailing line break adds a block.
    EXPECT_EQ(list->document()->blockCount(), 449);
    // With wrapping on, long paths would take several lines, and the height check below would no
    // longer stand for fifteen files.
    EXPECT_EQ(list->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_GE(list->viewport()->height(), 15 * list->fontMetrics().lineSpacing());
    const QRect screen = box->screen()->availableGeometry();
    EXPECT_LE(box->height(), screen.height());
    EXPECT_TRUE(box->OkButton()->isVisible());

    // The window grows as its user drags it larger.
    const QSize before = box->size();
    // A maximum equal to the current size would fix the window, so room to grow in both directions
    // is checked before resizing.
    EXPECT_GT(box->maximumSize().width(), before.width());
    EXPECT_GT(box->maximumSize().height(), before.height());
    box->resize(before + QSize(120, 80));
    QCoreApplication::processEvents();
    EXPECT_EQ(box->size(), before + QSize(120, 80));
    EXPECT_GT(list->height(), 15 * list->fontMetrics().lineSpacing());
}

TEST_F(FrameTest, CloseAnsweredYesClearsScratchOpensTheSetWebPageAndQuits)
{
    const std::filesystem::path scratch = GetScratchFolder();
    // Nested folders with a file at the bottom show that the scratch folder is removed with all
    // its contents; removing an empty folder alone would not be enough.
    std::filesystem::create_directories(scratch / "nested" / "deeper");
    std::ofstream(scratch / "nested" / "deeper" / "Tmp1.pdf") << "x";
    for (int id : {2, 1007}) {
        SCOPED_TRACE(id);
        // A fresh recorder for each of the two close buttons, so quits is 1 in both passes instead
        // of adding up. The scratch folder was filled only once, so the second pass also closes
        // with the folder already gone.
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
    // The first lock has to stay alive for the whole test, since the second is refused only while
    // it is held. Both are taken in one process here.
    SingleInstanceLock first;
    ASSERT_FALSE(first.AlreadyRunning());
    SingleInstanceLock second;
    ASSERT_TRUE(second.AlreadyRunning());
    // The fixture's page is hidden, so that a page visible afterwards could only have come from
    // InitInstance.
    m_first->hide();
    const std::filesystem::path scratch = TestTempFolder() / "VarkPDFTm3";
    // Cleared beforehand, so that finding the folder later would mean the refused instance had
    // made it. A refusal has to come before any such setup.
    std::filesystem::remove_all(scratch);

    CVarkelPDFRecDlgProjApp app;
    EXPECT_EQ(app.InitInstance(*qApp, second), 0);
    EXPECT_EQ(Presenter().Texts(), QStringList{"Another instance of application is already running"});
    EXPECT_EQ(VisiblePage(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(scratch));
}

}  // namespace
