/*
 * Swaps the button's icon as the mouse enters and leaves, then lets QPushButton handle the event.
 */
#include "ui/ImageButton.h"

ImageButton::ImageButton(QWidget* parent, const QString& text, const QIcon& normal, const QIcon& hot,
                         const QSize& iconSize)
    : QPushButton(text, parent), m_normal(normal), m_hot(hot)
{
    setIcon(m_normal);
    setIconSize(iconSize);
    // Reached with Tab; a mouse click does not take the focus from another control.
    setFocusPolicy(Qt::TabFocus);
    setAutoDefault(false);
}

void ImageButton::enterEvent(QEnterEvent* event)
{
    setIcon(m_hot);
    QPushButton::enterEvent(event);
}

void ImageButton::leaveEvent(QEvent* event)
{
    setIcon(m_normal);
    QPushButton::leaveEvent(event);
}
