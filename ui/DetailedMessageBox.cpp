/*
 * Shows a message whose long details stay hidden until the user asks for them. The constructor
 * builds both parts and sizes the details box from its font; the toggle button then shows or hides
 * that box and fits the window to it. The visibility of the details box is the state the toggle
 * works from, and the button text follows it.
 */
#include "ui/DetailedMessageBox.h"

#include "ui/AppTitle.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

DetailedMessageBox::DetailedMessageBox(QWidget* owner, const QString& text, const QString& details)
    : QDialog(owner, Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName("MessageBox");
    setWindowTitle(QString::fromLatin1(kAppTitle));
    setSizeGripEnabled(true);

    auto* icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this).pixmap(iconSize));
    icon->setAlignment(Qt::AlignTop);
    // File names may look like markup: shown as they are.
    auto* message = new QLabel(text, this);
    message->setObjectName("qt_msgbox_label");
    message->setTextFormat(Qt::PlainText);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(message, 1);

    m_details = new QPlainTextEdit(details, this);
    m_details->setReadOnly(true);
    m_details->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Example: a line spacing of 16 gives 15 * 16 = 240 pixels for the text, and the frame,
    // margins and scroll bar are added so that they don't eat into the fifteen lines.
    const int lineHeight = m_details->fontMetrics().lineSpacing();
    // The lines, the frame and margins, and the scroll bar of the long lines.
    m_details->setMinimumHeight(lineHeight * kLeastDetailLines + 2 * m_details->frameWidth() +
                                static_cast<int>(2 * m_details->document()->documentMargin()) +
                                style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_details));
    m_details->setMinimumWidth(m_details->fontMetrics().averageCharWidth() * 80);
    // A hidden widget takes no room in the layout, so the window opens at the size of the message
    // alone.
    m_details->hide();

    auto* buttons = new QDialogButtonBox(this);
    m_toggle = buttons->addButton(QString::fromLatin1(kShowDetails), QDialogButtonBox::ActionRole);
    // An autoDefault button becomes the default while it has the focus; without it, Enter goes on
    // meaning OK.
    m_toggle->setAutoDefault(false);
    m_ok = buttons->addButton(QDialogButtonBox::Ok);
    m_ok->setDefault(true);
    m_ok->setFocus();
    connect(m_toggle, &QPushButton::clicked, this, &DetailedMessageBox::ToggleDetails);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // With nothing to show, the button goes and the box is a plain message.
    if (details.isEmpty())
        m_toggle->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_details, 1);
    layout->addWidget(buttons);
}

void DetailedMessageBox::ToggleDetails()
{
    const bool show = !m_details->isVisible();
    m_details->setVisible(show);
    m_toggle->setText(QString::fromLatin1(show ? kHideDetails : kShowDetails));
    // Wide enough for the longest line and tall enough for the details,
    // never larger than the screen.
    adjustSize();
    // Stays 0 when the details are being hidden, so the width adjustSize chose is kept.
    int widest = 0;
    if (show) {
        const QFontMetrics metrics = m_details->fontMetrics();
        for (const QString& line : m_details->toPlainText().split('\n'))
            widest = std::max(widest, metrics.horizontalAdvance(line));
        // The width outside the viewport (margins, frame, any scroll bar) plus two characters of
        // slack. A longest line of 900 in a 700 wide window with a 660 wide viewport and 7 pixel
        // characters gives 900 + 40 + 14 = 954.
        widest += width() - m_details->viewport()->width() + metrics.averageCharWidth() * 2;
    }
    if (const QScreen* shown = screen()) {
        const QRect room = shown->availableGeometry();
        // Growing comes before the screen limit: 954 is used on a 1920 wide screen but cut to 800
        // on an 800 wide one, where the scroll bar reaches the rest.
        resize(std::min(std::max(width(), widest), room.width()), std::min(height(), room.height()));
    }
}
