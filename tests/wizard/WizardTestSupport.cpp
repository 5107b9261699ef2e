/*
 * Runs the wizard's real pages under gtest with no person at the screen. A global environment sets
 * up the temp folder, the platform and the one QApplication, then installs the three fakes in
 * place of the message boxes, file dialogs and desktop actions. The fixture resets those fakes and
 * the shared job before a test builds its frame, and takes the frame down after the workers have
 * ended. Tests and workers share the UI thread, so the waiting helpers poll a condition while they
 * keep processing events.
 */
#include "tests/wizard/WizardTestSupport.h"

#include "app/CVarkelPDFRecDlgProjApp.h"
#include "runstate/WorkerThread.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

namespace wizardtest {

void RecordingPresenter::ShowMessage(QWidget*, const QString& text)
{
    // Detailed messages arrive here too: this class leaves ShowDetailedMessage to the base, which
    // joins text and details with a newline, so they are recorded as a Notice.
    messages.push_back({text, ShownMessage::Notice, QMessageBox::Information});
    if (onMessage)
        onMessage(text);
}

bool RecordingPresenter::AskYesNo(QWidget*, const QString& text, QMessageBox::Icon icon)
{
    messages.push_back({text, ShownMessage::Question, icon});
    if (onMessage)
        onMessage(text);
    // Looked at after onMessage has run, so the callback can still queue the answer to the
    // question it was called for. With answers {true, false}, the first question gets Yes, the
    // second No, and a third No again because the queue is empty.
    if (answers.empty())
        return false;
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
}

bool RecordingPresenter::ShowMessageWithOptOut(QWidget*, const QString& text)
{
    messages.push_back({text, ShownMessage::OptOut, QMessageBox::Information});
    if (onMessage)
        onMessage(text);
    if (optOuts.empty())
        return false;
    const bool ticked = optOuts.front();
    optOuts.pop_front();
    return ticked;
}

std::optional<QString> RecordingPresenter::AskPassword(QWidget*, const QString& text)
{
    messages.push_back({text, ShownMessage::Password, QMessageBox::Question});
    if (onMessage)
        onMessage(text);
    if (passwords.empty())
        return std::nullopt;
    // Copied out first, since pop_front destroys the element that front refers to.
    QString password = passwords.front();
    passwords.pop_front();
    return password;
}

QStringList RecordingPresenter::Texts() const
{
    QStringList texts;
    for (const ShownMessage& message : messages)
        texts.append(message.text);
    return texts;
}

QString ScriptedChooser::ChooseSourceFile(QWidget*)
{
    return sourceFile;
}

QStringList ScriptedChooser::ChooseSourceFiles(QWidget*)
{
    return sourceFiles;
}

QString ScriptedChooser::ChooseFolder(QWidget*, const QString& title, const QString&)
{
    // The title is recorded even when folder is empty, which the page sees as a cancelled dialog.
    folderTitles.append(title);
    return folder;
}

namespace {

RecordingPresenter g_presenter;
ScriptedChooser g_chooser;
RecordingDesktop g_desktop;
std::filesystem::path g_tempFolder;

// One QApplication for the whole test program, with the wizard's look, and
// a private TMPDIR so that the scratch folder and the instance lock are ours.
class WizardEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this must be a writable array; the path
        // object and setenv both take copies before it goes out of scope.
        char pattern[] = "/tmp/pw-wizard-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        g_tempFolder = made;
        setenv("TMPDIR", made, 1);
        // The last argument 0 keeps a platform already set in the environment. It has to be set
        // before QApplication is built, which is when Qt reads it.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // QApplication keeps references to argc and argv for its whole life, so they are static
        // rather than locals of SetUp.
        static int argc = 1;
        static char name[] = "wizard-test";
        static char* argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
        CVarkelPDFRecDlgProjApp::ApplyVisualStyle(*m_app);
        SetMessagePresenter(&g_presenter);
        SetFileChooser(&g_chooser);
        SetDesktopActions(&g_desktop);
    }

    void TearDown() override
    {
        // Deleting one window also deletes the windows it owns, which may be further on in this
        // list. QPointer turns null for those, and deleting null does nothing. Widgets must go
        // before the QApplication does.
        QList<QPointer<QWidget>> windows;
        for (QWidget* window : QApplication::topLevelWidgets())
            windows.append(window);
        for (const QPointer<QWidget>& window : windows)
            delete window.data();
        delete m_app;
        // With an error code, remove_all reports trouble without throwing out of the teardown.
        std::error_code error;
        std::filesystem::remove_all(g_tempFolder, error);
    }

private:
    QApplication* m_app = nullptr;
};

// Registered during static initialisation, ahead of RUN_ALL_TESTS; gtest takes ownership of the
// environment and deletes it.
[[maybe_unused]] const auto* g_environment = ::testing::AddGlobalTestEnvironment(new WizardEnvironment);

}  // namespace

RecordingPresenter& Presenter()
{
    return g_presenter;
}

ScriptedChooser& FakeChooser()
{
    return g_chooser;
}

RecordingDesktop& FakeDesktop()
{
    return g_desktop;
}

std::filesystem::path TestTempFolder()
{
    return g_tempFolder;
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds returns true without
    // processing any event.
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns at once when nothing is pending; the short sleep keeps the loop
        // from spinning and gives the workers time.
        QTest::qSleep(2);
    }
    return true;
}

bool WaitForWorkers(int timeoutMs)
{
    // The wait itself happens on a helper thread: the workers need the UI
    // thread (this one) to go on processing their calls meanwhile.
    auto done = std::make_shared<std::atomic<bool>>(false);
    // The flag is captured as a shared_ptr by value, so a waiter detached after a timeout still
    // writes to live memory once this function has returned.
    std::thread waiter([done] {
        WaitForWorkerThreads();
        *done = true;
    });
    const bool ended = WaitUntil([&] { return done->load(); }, timeoutMs);
    // After success the thread has nothing left but to return, so join is short. After a timeout
    // join could block for good; detaching lets the test report the failure.
    if (ended)
        waiter.join();
    else
        waiter.detach();
    return ended;
}

void FlushDeletes()
{
    // processEvents alone does not deliver DeferredDelete events posted at this loop level, so
    // they are sent explicitly; nullptr means for all receivers.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void Click(QWidget* page, int id)
{
    // A failed ASSERT leaves this helper but not the test that called it, which goes on with the
    // failure recorded.
    auto* button = Find<QAbstractButton>(page, id);
    ASSERT_NE(button, nullptr) << "no button " << id << " on page " << page->objectName().toStdString();
    button->click();
}

QWidget* VisiblePage()
{
    QWidget* shown = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->property("wizardPage").toBool()) {
            // With two pages visible the answer is nullptr, the same as with none, so a test
            // cannot go on with an arbitrary one.
            if (shown != nullptr)
                return nullptr;
            shown = window;
        }
    }
    return shown;
}

}  // namespace wizardtest

#include "app/WizardFrame.h"
#include "pages/CVarkelPDFRecDlgProjDlg.h"
#include "runstate/RecoveryJob.h"

#include <QLabel>
#include <QLineEdit>

namespace wizardtest {

void WizardTest::SetUp()
{
    // Assigned in place: the addresses handed to the setters in the environment stay valid.
    g_presenter = RecordingPresenter();
    g_chooser = ScriptedChooser();
    g_desktop = RecordingDesktop();
    // The job outlives the frame, so what the previous test left in it is cleared before the new
    // pages can read it.
    RecoveryJob& job = TheRecoveryJob();
    job.m_nProcessRunning = 0;
    job.m_nSourceKind = 0;
    job.m_nRecoveryMode = 0;
    job.m_strSourcePath.clear();
    m_frame = new WizardFrame();
    m_frame->Start();
    m_first = m_frame->FirstPage();
}

void WizardTest::TearDown()
{
    // A run a test left going ends before its pages go.
    TheRecoveryJob().m_nProcessRunning = 0;
    // EXPECT, not ASSERT: on a timeout the test fails but the frame is still deleted below.
    EXPECT_TRUE(WaitForWorkers());
    delete m_frame;
    m_frame = nullptr;
    FlushDeletes();
}

QString WizardTest::TextOf(QWidget* page, int id)
{
    // Tries label, edit and button in turn. A control of another type counts as missing and fails
    // the test.
    if (auto* label = Find<QLabel>(page, id))
        return label->text();
    if (auto* edit = Find<QLineEdit>(page, id))
        return edit->text();
    if (auto* button = Find<QAbstractButton>(page, id))
        return button->text();
    ADD_FAILURE() << "no text control " << id;
    return {};
}

bool WizardTest::Shown(QWidget* page, int id)
{
    QWidget* control = Find(page, id);
    // isVisibleTo ignores whether the page itself is on screen, so a control not hidden on a
    // hidden page still counts as shown.
    return control != nullptr && control->isVisibleTo(page);
}

}  // namespace wizardtest
