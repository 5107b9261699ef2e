#pragma once
// Every message box of the wizard goes through the presenter, so that tests
// can read the texts and give the answers. The caption is always the
// application title. Call it on the UI thread only.
#include <QMessageBox>
#include <QString>

#include <optional>

class QWidget;

class MessagePresenter {
public:
    virtual ~MessagePresenter() = default;
    // Information icon, one OK button.
    virtual void ShowMessage(QWidget* owner, const QString& text) = 0;
    // Information icon, one OK button, and `details` behind "Show Details..."
    // in a scrolled box; text and details together where there is no box.
    virtual void ShowDetailedMessage(QWidget* owner, const QString& text, const QString& details)
    {
        ShowMessage(owner, details.isEmpty() ? text : text + '\n' + details);
    }
    // Yes and No buttons; true means Yes.
    virtual bool AskYesNo(QWidget* owner, const QString& text, QMessageBox::Icon icon) = 0;
    // Information icon, OK and a "Do not show again" box; true when it was ticked.
    virtual bool ShowMessageWithOptOut(QWidget* owner, const QString& text) = 0;
    // A password, typed without showing it; nothing when cancelled.
    virtual std::optional<QString> AskPassword(QWidget* owner, const QString& text) = 0;
};

MessagePresenter& Messages();

// Replaces the presenter (tests); nullptr restores the message boxes.
void SetMessagePresenter(MessagePresenter* presenter);

// The message box the default presenter shows (the screenshot tour shows it too).
QMessageBox* BuildMessageBox(QWidget* owner, const QString& text, QMessageBox::Icon icon,
                             QMessageBox::StandardButtons buttons);

// The message with `details` behind "Show Details..." (DetailedMessageBox).
QDialog* BuildDetailedMessageBox(QWidget* owner, const QString& text, const QString& details);

inline constexpr const char* kDoNotShowAgain = "Do not show again";
