/*
 * Puts messages, questions and password prompts to the user in modal boxes and returns the answers
 * as plain values. The Build functions make the boxes without running them, so a caller can also
 * show one its own way. Messages() picks the replacement presenter if one is set and the real
 * boxes otherwise.
 */
#include "ui/MessagePresenter.h"

#include "ui/AppTitle.h"
#include "ui/DetailedMessageBox.h"

#include <QCheckBox>
#include <QInputDialog>
#include <QLineEdit>

#include <memory>

namespace {

class MessageBoxPresenter : public MessagePresenter {
public:
    void ShowMessage(QWidget* owner, const QString& text) override
    {
        // The box has the owner as parent, but that would free it only with the owner; the
        // unique_ptr deletes it as soon as the call ends.
        std::unique_ptr<QMessageBox> box(BuildMessageBox(owner, text, QMessageBox::Information, QMessageBox::Ok));
        box->exec();
    }

    void ShowDetailedMessage(QWidget* owner, const QString& text, const QString& details) override
    {
        std::unique_ptr<QDialog> box(BuildDetailedMessageBox(owner, text, details));
        box->exec();
    }

    bool AskYesNo(QWidget* owner, const QString& text, QMessageBox::Icon icon) override
    {
        std::unique_ptr<QMessageBox> box(BuildMessageBox(owner, text, icon, QMessageBox::Yes | QMessageBox::No));
        // Escape or closing the window counts as No, the box's one reject-like button, so it
        // returns false.
        return box->exec() == QMessageBox::Yes;
    }

    bool ShowMessageWithOptOut(QWidget* owner, const QString& text) override
    {
        std::unique_ptr<QMessageBox> box(BuildMessageBox(owner, text, QMessageBox::Information, QMessageBox::Ok));
        auto* optOut = new QCheckBox(QString::fromLatin1(kDoNotShowAgain));
        // The box takes ownership of the check box, so the tick must be read before the box is
        // deleted at the end of this function.
        box->setCheckBox(optOut);
        box->exec();
        return optOut->isChecked();
    }

    std::optional<QString> AskPassword(QWidget* owner, const QString& text) override
    {
        bool accepted = false;
        const QString password = QInputDialog::getText(owner, QString::fromLatin1(kAppTitle), text,
                                                       QLineEdit::Password, QString(), &accepted);
        // Cancel and an empty password both give an empty string; the flag tells them apart, so an
        // empty password that was accepted is returned as a value.
        if (!accepted)
            return std::nullopt;
        return password;
    }
};

MessagePresenter* g_presenter = nullptr;

}  // namespace

// The box is returned unshown and on the heap; the caller deletes it, or leaves that to the owner
// if there is one.
QMessageBox* BuildMessageBox(QWidget* owner, const QString& text, QMessageBox::Icon icon,
                             QMessageBox::StandardButtons buttons)
{
    auto* box = new QMessageBox(icon, QString::fromLatin1(kAppTitle), text, buttons, owner);
    box->setObjectName("MessageBox");
    // Messages carry file names, which may look like markup ("<i>draft.pdf"):
    // they are shown as they are, never rendered.
    box->setTextFormat(Qt::PlainText);
    return box;
}

QDialog* BuildDetailedMessageBox(QWidget* owner, const QString& text, const QString& details)
{
    return new DetailedMessageBox(owner, text, details);
}

MessagePresenter& Messages()
{
    // The real presenter is created on the first call and kept, so passing nullptr to
    // SetMessagePresenter brings it back at once.
    static MessageBoxPresenter boxes;
    return g_presenter != nullptr ? *g_presenter : boxes;
}

void SetMessagePresenter(MessagePresenter* presenter)
{
    g_presenter = presenter;
}
