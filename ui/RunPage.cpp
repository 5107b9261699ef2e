/*
 * Lets a run on a worker thread read and change the page: the widget work is wrapped in
 * OnUiThread, which holds the worker until the UI thread has done it. Controls are looked up by id
 * inside that work, and an id the page lacks is passed over. The last position of the main
 * progress bar is kept in an atomic, so repeated progress can be recognised without a thread
 * switch.
 */
#include "ui/RunPage.h"

#include "runstate/RecoveryJob.h"
#include "ui/DesktopActions.h"
#include "ui/MessagePresenter.h"
#include "ui/PathText.h"
#include "ui/UiThread.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

RunPage::RunPage(int dialogId, QWidget* owner) : WizardPage(dialogId, owner) {}

void RunPage::ShowControl(int id, bool show)
{
    OnUiThread(this, [=, this] {
        if (QWidget* control = Control(id))
            control->setVisible(show);
    });
}

void RunPage::EnableControl(int id, bool enable)
{
    OnUiThread(this, [=, this] {
        if (QWidget* control = Control(id))
            control->setEnabled(enable);
    });
}

void RunPage::SetControlText(int id, const std::string& text)
{
    // Capturing text by reference holds because the caller waits here until the lambda has run.
    OnUiThread(this, [&, this] {
        const QString value = QString::fromStdString(text);
        if (auto* label = Control<QLabel>(id))
            label->setText(value);
        else if (auto* edit = Control<QLineEdit>(id))
            edit->setText(value);
        else if (auto* button = Control<QAbstractButton>(id))
            button->setText(value);
    });
}

std::string RunPage::GetControlText(int id)
{
    return OnUiThread(this, [=, this] {
        if (auto* edit = Control<QLineEdit>(id))
            return edit->text().toStdString();
        if (auto* label = Control<QLabel>(id))
            return label->text().toStdString();
        if (auto* button = Control<QAbstractButton>(id))
            return button->text().toStdString();
        // An id that fits none of the three kinds reads as empty text.
        return std::string();
    });
}

bool RunPage::IsChecked(int id)
{
    return OnUiThread(this, [=, this] {
        auto* button = Control<QAbstractButton>(id);
        return button != nullptr && button->isChecked();
    });
}

void RunPage::SetProgressRange(int id, int low, int high)
{
    // Positions count from 0 up, so -1 equals none of them and the first progress message after a
    // new range gets through.
    if (id == kMainProgressBar)
        m_lastProgress = -1;
    OnUiThread(this, [=, this] {
        if (auto* bar = Control<QProgressBar>(id))
            bar->setRange(low, high);
    });
}

void RunPage::SetProgressPos(int id, int pos)
{
    if (id == kMainProgressBar)
        m_lastProgress = pos;
    OnUiThread(this, [=, this] {
        if (auto* bar = Control<QProgressBar>(id))
            bar->setValue(pos);
    });
}

void RunPage::SendMessage(uint32_t message, uint64_t wParam, int64_t lParam)
{
    // The value compared is the one SetProgressPos stored; nothing is stored here. After position
    // 40 on the main bar, a progress message with 40 ends here and one with 41 goes on.
    if (message == WM_RECOVERY_PROGRESS && static_cast<int64_t>(wParam) == m_lastProgress.load())
        return;
    PageView::SendMessage(message, wParam, lParam);
}

bool RunPage::AskYesNo(const std::string& text)
{
    return OnUiThread(this, [&, this] {
        return Messages().AskYesNo(this, QString::fromStdString(text), QMessageBox::Information);
    });
}

void RunPage::ShowDetailedMessage(const std::string& text, const std::string& details)
{
    OnUiThread(this, [&, this] {
        Messages().ShowDetailedMessage(this, QString::fromStdString(text), QString::fromStdString(details));
    });
}

void RunPage::ShowMessage(const std::string& text)
{
    OnUiThread(this, [&, this] { Messages().ShowMessage(this, QString::fromStdString(text)); });
}

void RunPage::OpenWithViewer(const std::filesystem::path& file)
{
    OnUiThread(this, [&, this] {
        if (!Desktop().OpenUrl(QUrl::fromLocalFile(FromPath(file))))
            Messages().ShowMessage(this, QString::fromLatin1(kNoViewer) + FromPath(file));
    });
}

void RunPage::StopCommand()
{
    // The question goes through AskYesNo, so its box opens on the UI thread whichever thread calls
    // back.
    OnStopProcess(TheRecoveryJob(), [this](const std::string& question) { return AskYesNo(question); });
}
