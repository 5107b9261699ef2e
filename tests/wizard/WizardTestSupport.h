#pragma once
// Drives the real wizard pages in tests: a QApplication on the offscreen
// platform, TMPDIR pointed at a private folder, and replaceable message
// boxes, file dialogs and desktop actions that record what the pages asked.
#include "ui/DesktopActions.h"
#include "ui/FileChooser.h"
#include "ui/MessagePresenter.h"
#include "ui/WizardPage.h"

#include <QAbstractButton>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace wizardtest {

struct ShownMessage {
    QString text;
    enum Kind { Notice, Question, OptOut, Password } kind = Notice;
    QMessageBox::Icon icon = QMessageBox::Information;
};

class RecordingPresenter : public MessagePresenter {
public:
    void ShowMessage(QWidget* owner, const QString& text) override;
    bool AskYesNo(QWidget* owner, const QString& text, QMessageBox::Icon icon) override;
    bool ShowMessageWithOptOut(QWidget* owner, const QString& text) override;
    std::optional<QString> AskPassword(QWidget* owner, const QString& text) override;

    std::vector<ShownMessage> messages;
    std::deque<QString> passwords;  // typed passwords in order; cancelled when empty
    std::deque<bool> answers;       // Yes/No answers in order; No when empty
    std::deque<bool> optOuts;       // "Do not show again" ticks in order; unticked when empty
    // Runs inside every message (the page's worker, if any, waits meanwhile).
    std::function<void(const QString& text)> onMessage;

    QStringList Texts() const;
    void Clear() { messages.clear(); }
};

class ScriptedChooser : public FileChooser {
public:
    QString ChooseSourceFile(QWidget* owner) override;
    QStringList ChooseSourceFiles(QWidget* owner) override;
    QString ChooseFolder(QWidget* owner, const QString& title, const QString& startFolder) override;

    QString sourceFile;
    QStringList sourceFiles;
    QString folder;
    QStringList folderTitles;
};

class RecordingDesktop : public DesktopActions {
public:
    bool OpenUrl(const QUrl& url) override
    {
        opened.push_back(url);
        return opens;
    }
    void Quit() override { ++quits; }

    std::vector<QUrl> opened;
    bool opens = true;   // false: as if no program took the file
    int quits = 0;
};

// The fakes every test uses, reset before each test by WizardTest.
RecordingPresenter& Presenter();
ScriptedChooser& FakeChooser();
RecordingDesktop& FakeDesktop();

// The private temp folder of this test process (TMPDIR).
std::filesystem::path TestTempFolder();

// Processes events until the condition holds; false on timeout.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 20000);

// Processes events until every worker (runs, list workers) has ended.
bool WaitForWorkers(int timeoutMs = 60000);

// Lets pending deleteLater() calls happen.
void FlushDeletes();

// A page's control by id (direct children only, as the pages place them).
template <typename T = QWidget>
T* Find(QWidget* page, int id)
{
    return page->findChild<T*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

// Clicks a page's button by id (it must exist).
void Click(QWidget* page, int id);

// The visible top-level wizard page, if exactly one is shown.
QWidget* VisiblePage();

}  // namespace wizardtest

#include "app/WizardFrame.h"

#include <QPointer>
#include <gtest/gtest.h>

class CVarkelPDFRecDlgProjDlg;

namespace wizardtest {

// Each test starts from a fresh wizard frame showing its first page, with the
// fakes reset and an idle job; the frame and every page go at the end.
class WizardTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Text of a label or edit by id.
    static QString TextOf(QWidget* page, int id);
    static bool Shown(QWidget* page, int id);

    // The frame's newest page, if it is a T.
    template <typename T>
    T* Newest() const
    {
        return qobject_cast<T*>(m_frame->LastPage());
    }

    WizardFrame* m_frame = nullptr;
    QPointer<CVarkelPDFRecDlgProjDlg> m_first;
};

}  // namespace wizardtest
