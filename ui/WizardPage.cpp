/*
 * Builds the window, shared controls and key handling that wizard pages have in common. The
 * constructor lays out the header band with its two buttons and the Help button; the Add functions
 * supply further controls, and those with an id carry it as object name, which is how Control
 * finds them. Each time the page is shown, the tab order is worked out from the controls present
 * by then. The close buttons, Escape and a system close request all lead to CloseCommand, while a
 * help request leaves the page as a signal.
 */
#include "ui/WizardPage.h"

#include "jobs/ScratchFolder.h"
#include "ui/AppTitle.h"
#include "ui/CVarkelAboutDlg.h"
#include "ui/DesktopActions.h"
#include "ui/ImageButton.h"
#include "ui/MessagePresenter.h"
#include "ui/ProductSettings.h"
#include "ui/Resources.h"
#include "ui/WindowChrome.h"

#include <QCheckBox>
#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QRadioButton>
#include <QToolTip>

#include <algorithm>
#include <vector>

namespace {

// In dialog units. It places the bottom buttons and also tells OrderTabs which controls belong to
// that row, so both uses must stay on the same value.
constexpr int kBottomRowTop = 248;

// Fonts here run wider than the original dialog font: a fixed text grows to
// the right rather than being cut off.
QRect WideEnough(QWidget* control, QRect place)
{
    // Only the width can grow; position and height stay. A place 100 wide with a size hint of 120
    // becomes 120 wide, and with a hint of 80 it stays at 100.
    place.setWidth(std::max(place.width(), control->sizeHint().width()));
    return place;
}

}  // namespace

// Qt::Window makes the page a top-level window even when it has an owner. It is still the owner's
// child object, so it is deleted with the owner and turns up among the owner's children.
WizardPage::WizardPage(int dialogId, QWidget* owner) : QWidget(owner, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QString::number(dialogId));
    setProperty("wizardPage", true);
    setFixedSize(Dlu(0, 0, 430, 270).size());
    setWindowTitle(QString::fromLatin1(kAppTitle));

    // A plain label ignores mouse presses, so they pass up to the page, where the event filter
    // that MakeWizardWindow installs can see them. The label's height, set below, becomes the
    // height of the draggable band.
    auto* header = new QLabel(this);
    header->setObjectName("headerBand");
    header->setPixmap(ResourcePixmap(172));
    header->setGeometry(Dlu(0, 0, 430, 40));
    // Only the header moves the page.
    MakeWizardWindow(this, header->height());

    auto* minimize = AddImageButton(CommonId::kMinimize, QString(), Dlu(393, 0, 18, 14), 144, 145,
                                    "Minimize the application");
    minimize->setIconSize(QSize(25, 18));
    minimize->setFlat(true);
    minimize->setProperty("headerButton", true);
    // The header's buttons are for the mouse: minimised without a task bar,
    // a page would be lost, so Tab never stops there.
    minimize->setFocusPolicy(Qt::NoFocus);
    connect(minimize, &QPushButton::clicked, this, &QWidget::showMinimized);

    auto* close = AddImageButton(CommonId::kHeaderClose, QString(), Dlu(411, 0, 18, 14), 161, 134,
                                 "Close the application");
    close->setIconSize(QSize(25, 18));
    close->setFlat(true);
    close->setProperty("headerButton", true);
    close->setFocusPolicy(Qt::NoFocus);
    connect(close, &QPushButton::clicked, this, &WizardPage::CloseCommand);

    AddHelpButton();
}

ImageButton* WizardPage::AddImageButton(int id, const QString& text, const QRect& place, int normalImage,
                                        int hotImage, const QString& tooltip)
{
    auto* button = new ImageButton(this, text, ResourceIcon(normalImage), ResourceIcon(hotImage), QSize(24, 24));
    button->setObjectName(QString::number(id));
    button->setGeometry(place);
    button->setToolTip(tooltip);
    return button;
}

ImageButton* WizardPage::AddBottomButton(int id, const QString& text, int left, int normalImage, int hotImage,
                                         const QString& tooltip)
{
    return AddImageButton(id, text, Dlu(left, kBottomRowTop, 55, 18), normalImage, hotImage, tooltip);
}

void WizardPage::AddHelpButton()
{
    auto* help = AddBottomButton(CommonId::kHelp, "Help", 5, 138, 140, "Help for Pagewright");
    // With a menu set, a press on the button opens it, so no click handler is needed. The page is
    // the menu's parent and deletes it.
    help->setMenu(BuildHelpMenu());
}

QMenu* WizardPage::BuildHelpMenu()
{
    auto* menu = new QMenu("Menu_Help", this);
    menu->setObjectName(QString::number(CommonId::kHelpMenu));
    QAction* help = menu->addAction("Help");
    help->setObjectName(QString::number(CommonId::kHelpCommand));
    connect(help, &QAction::triggered, this, &WizardPage::HelpRequested);
    QAction* about = menu->addAction("About");
    about->setObjectName(QString::number(CommonId::kAboutCommand));
    connect(about, &QAction::triggered, this, &WizardPage::ShowAboutBox);
    return menu;
}

void WizardPage::AddCloseButton(int left)
{
    auto* close = AddBottomButton(CommonId::kClose, "Close", left, 135, 136, "Close the application");
    connect(close, &QPushButton::clicked, this, &WizardPage::CloseCommand);
}

void WizardPage::AddHomeButton()
{
    // The click is not connected here, unlike that of the Close button; the same holds for Back
    // and Next.
    AddBottomButton(CommonId::kHome, "Home", 65, 141, 142,
                    "Click home button to get on the home page of the software");
}

void WizardPage::AddBackButton(int left)
{
    AddBottomButton(CommonId::kBack, "Back", left, 156, 157, "Click back button to get on the previous page");
}

void WizardPage::AddNextButton(int left)
{
    AddBottomButton(CommonId::kNext, "Next", left, 146, 147, "Click next button to continue the application");
}

ImageButton* WizardPage::AddStopButton(int id, int left, const QString& tooltip)
{
    ImageButton* stop = AddBottomButton(id, "Stop", left, 151, 152, tooltip);
    // A child hidden explicitly stays hidden when its page is shown, so Stop appears only after
    // something shows it.
    stop->hide();
    return stop;
}

ImageButton* WizardPage::AddInfoButton(int id, const QRect& place, const QString& tooltip)
{
    auto* button = AddImageButton(id, QString(), place, 137, 137, tooltip);
    button->setIconSize(QSize(16, 16));
    button->setFlat(true);
    button->setProperty("infoButton", true);
    // The lambda keeps its own copy of the tooltip, since the parameter is gone by the time of a
    // click.
    connect(button, &QPushButton::clicked, this, [button, tooltip] { ShowTooltipAgain(button, tooltip); });
    return button;
}

QPushButton* WizardPage::AddTextButton(int id, const QString& text, const QRect& place, const QString& tooltip)
{
    auto* button = new QPushButton(text, this);
    button->setObjectName(QString::number(id));
    button->setGeometry(place);
    button->setToolTip(tooltip);
    button->setAutoDefault(false);
    return button;
}

QLabel* WizardPage::AddLabel(int id, const QString& text, const QRect& place)
{
    auto* label = new QLabel(text, this);
    label->setObjectName(QString::number(id));
    // The size hint depends on the text, so the label must have its text before it is measured.
    label->setGeometry(WideEnough(label, place));
    return label;
}

void WizardPage::AddGroupFrame(const QString& title, const QRect& place)
{
    auto* frame = new QGroupBox(title, this);
    frame->setGeometry(place);
    // Only a drawing, as on the original pages: a press on it moves the page.
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A later sibling is painted over earlier ones, so without this the frame would lie on top of
    // controls made before it.
    frame->lower();
    // The header band stays below everything.
    if (auto* header = findChild<QLabel*>("headerBand", Qt::FindDirectChildrenOnly))
        header->lower();
}

QProgressBar* WizardPage::AddProgressBar(int id, const QRect& place)
{
    auto* bar = new QProgressBar(this);
    bar->setObjectName(QString::number(id));
    bar->setGeometry(place);
    bar->setTextVisible(false);
    // A starting range; RunPage::SetProgressRange can replace it when a run begins.
    bar->setRange(0, 100);
    bar->setValue(0);
    return bar;
}

QRadioButton* WizardPage::AddRadioButton(int id, const QString& text, const QRect& place)
{
    auto* radio = new QRadioButton(text, this);
    radio->setObjectName(QString::number(id));
    radio->setGeometry(WideEnough(radio, place));
    // Each radio button starts a group of its own: the page checks and unchecks them.
    radio->setAutoExclusive(false);
    return radio;
}

QCheckBox* WizardPage::AddCheckBox(int id, const QString& text, const QRect& place)
{
    auto* box = new QCheckBox(text, this);
    box->setObjectName(QString::number(id));
    box->setGeometry(WideEnough(box, place));
    return box;
}

QLineEdit* WizardPage::AddEdit(int id, const QRect& place)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::number(id));
    edit->setGeometry(place);
    return edit;
}

void WizardPage::Inform(const QString& text)
{
    Messages().ShowMessage(this, text);
}

bool WizardPage::RefusedWhileBusy()
{
    // The text serves as the busy flag too: a page that overrides BusyRefusal must return empty
    // text when idle, or it cannot be closed.
    const QString refusal = BusyRefusal();
    if (refusal.isEmpty())
        return false;
    Inform(refusal);
    return true;
}

void WizardPage::CloseCommand()
{
    // The busy check comes before the question and the clean-up, so the scratch folder is not
    // cleared while the page reports a running worker. A refusal or a No leaves everything as it
    // was.
    if (RefusedWhileBusy())
        return;
    if (!Messages().AskYesNo(this, QString::fromLatin1(kCloseQuestion), QMessageBox::Question))
        return;
    ClearScratchFolder();
    const QString webPage = QString::fromUtf8(kProductWebPage);
    if (!webPage.isEmpty())
        Desktop().OpenUrl(QUrl(webPage));
    Desktop().Quit();
}

void WizardPage::ShowAboutBox()
{
    // exec() returns only when the box is closed, so the box can live on the stack.
    CVarkelAboutDlg about(this);
    about.exec();
}

QAbstractButton* WizardPage::DefaultButton() const
{
    // Null on a page without a Next button; keyPressEvent checks for that.
    return Control<QAbstractButton>(CommonId::kNext);
}

void WizardPage::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // A control that has no use for Enter passes it here.
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        // Radio buttons and check boxes are not QPushButtons, so Enter on one of them goes to the
        // default button. A focused push button is used even if it turns out to be disabled; the
        // default button does not step in for it.
        QAbstractButton* pressed = focused != nullptr ? focused : DefaultButton();
        if (pressed != nullptr && pressed->isVisible() && pressed->isEnabled())
            pressed->click();
        return;
    }
    case Qt::Key_Escape:
        CloseCommand();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void WizardPage::showEvent(QShowEvent* event)
{
    // Done here and not in the constructor, because a derived page adds its controls after the
    // base constructor has finished.
    OrderTabs();
    QWidget::showEvent(event);
}

void WizardPage::OrderTabs()
{
    // The page's own controls in the order they were made, then the bottom
    // row from left to right.
    const int bottomRow = Dlu(0, kBottomRowTop, 0, 0).y();
    std::vector<QWidget*> own;
    std::vector<QWidget*> bottom;
    for (QObject* child : children()) {
        auto* control = qobject_cast<QWidget*>(child);
        // isWindow() leaves out the Help menu and any following page, which are children of this
        // page too. The focus policy leaves out labels, frames and the two header buttons.
        if (control == nullptr || control->isWindow() || !(control->focusPolicy() & Qt::TabFocus))
            continue;
        (control->y() >= bottomRow ? bottom : own).push_back(control);
    }
    // Position counts here, not creation: Help at 5 comes before Home at 65. Buttons that share a
    // place keep the order in which they were made.
    std::stable_sort(bottom.begin(), bottom.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
    own.insert(own.end(), bottom.begin(), bottom.end());
    // Each control is linked to the one before it; with none or one there is nothing to link.
    for (size_t i = 1; i < own.size(); ++i)
        setTabOrder(own[i - 1], own[i]);
    // A page opens with its first control focused; one that waits disabled
    // for a run to end cannot take it, and Enter would then reach Help.
    if (focusWidget() == nullptr) {
        // Reached only while no control of the page has the focus, so a page shown again keeps the
        // control the user was on. A Stop button still hidden is passed over.
        const auto first = std::find_if(own.begin(), own.end(),
                                        [](QWidget* control) { return control->isEnabled() && !control->isHidden(); });
        if (first != own.end())
            (*first)->setFocus(Qt::TabFocusReason);
    }
}

void WizardPage::closeEvent(QCloseEvent* event)
{
    // The system's close request is the close command; the page itself stays.
    event->ignore();
    // Spontaneous events come from the window system. A close() call made by the program is
    // ignored without a question.
    if (event->spontaneous())
        CloseCommand();
}

void ShowTooltipAgain(ImageButton* button, const QString& tooltip)
{
    button->setToolTip(tooltip);
    // Global coordinates are required; the point is the button's lower left corner, so the tip
    // opens below the button.
    QToolTip::showText(button->mapToGlobal(QPoint(0, button->height())), tooltip, button);
}
