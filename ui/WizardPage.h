#pragma once
// What every wizard page shares: a fixed 645 x 439 window without a caption
// bar, moved by its header band, with its minimise and close buttons, the
// bottom row of image buttons, the Help menu with the About box, the close
// command and the keys (Tab through the page, Enter, Escape). A
// page knows no other page: it reports that it is done or wants to go back or
// home, and the wizard frame decides which page comes. Each control's
// objectName is its id.
#include "ui/DialogUnits.h"

#include <QString>
#include <QWidget>

class ImageButton;
class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace CommonId {
inline constexpr int kClose = 2;
inline constexpr int kHelp = 1004;
inline constexpr int kMinimize = 1005;
inline constexpr int kHeaderClose = 1007;
inline constexpr int kNext = 1008;
inline constexpr int kBack = 1010;
inline constexpr int kHome = 1031;
inline constexpr int kHelpMenu = 164;
inline constexpr int kHelpCommand = 32771;
inline constexpr int kAboutCommand = 32773;
}  // namespace CommonId

inline constexpr const char* kCloseQuestion = "Do you want to close the application?";

class WizardPage : public QWidget {
    Q_OBJECT
public:
    // owner: the page this one follows (none for the first page).
    WizardPage(int dialogId, QWidget* owner);

    // A control of this page by its id (successor pages are not searched).
    template <typename T = QWidget>
    T* Control(int id) const
    {
        return findChild<T*>(QString::number(id), Qt::FindDirectChildrenOnly);
    }

    // Close (2), the header's close (1007) and a close request of the system.
    void CloseCommand();
    void ShowAboutBox();

    // Shown again because the page after it went back.
    virtual void Returned() {}

signals:
    // The page's work is done: the next page may come.
    void Done();
    void BackRequested();
    void HomeRequested();
    void HelpRequested();

protected:
    // Shared controls.
    void AddHelpButton();
    ImageButton* AddBottomButton(int id, const QString& text, int left, int normalImage, int hotImage,
                                 const QString& tooltip);
    void AddCloseButton(int left);
    void AddHomeButton();
    void AddBackButton(int left);
    void AddNextButton(int left);
    ImageButton* AddStopButton(int id, int left, const QString& tooltip);

    // Own controls, placed in dialog units.
    ImageButton* AddImageButton(int id, const QString& text, const QRect& place, int normalImage, int hotImage,
                                const QString& tooltip);
    ImageButton* AddInfoButton(int id, const QRect& place, const QString& tooltip);
    QPushButton* AddTextButton(int id, const QString& text, const QRect& place, const QString& tooltip);
    QLabel* AddLabel(int id, const QString& text, const QRect& place);
    void AddGroupFrame(const QString& title, const QRect& place);
    QProgressBar* AddProgressBar(int id, const QRect& place);
    QRadioButton* AddRadioButton(int id, const QString& text, const QRect& place);
    QCheckBox* AddCheckBox(int id, const QString& text, const QRect& place);
    QLineEdit* AddEdit(int id, const QRect& place);

    void Inform(const QString& text);

    // The refusal text while the page's own worker runs; empty when idle.
    virtual QString BusyRefusal() const { return {}; }
    // Shows the refusal and returns true while the page is busy.
    bool RefusedWhileBusy();

    // The button Enter presses when the focused control is no button: Next,
    // where the page has one; pressed only while shown and enabled.
    virtual QAbstractButton* DefaultButton() const;

    void closeEvent(QCloseEvent* event) override;
    // Enter presses the focused button or the default button; Escape is the
    // close command.
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QMenu* BuildHelpMenu();
    // Tab goes through the page's own controls, then the bottom row.
    void OrderTabs();
};

// Shows the tooltip of an information button when it is clicked.
void ShowTooltipAgain(ImageButton* button, const QString& tooltip);
