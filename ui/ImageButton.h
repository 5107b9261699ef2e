#pragma once
// A button with a normal image and a second ("hot") image shown while the
// mouse is over it. Without text and flat it serves as the header's icon
// buttons and as the small information buttons.
#include <QIcon>
#include <QPushButton>

class ImageButton : public QPushButton {
    Q_OBJECT
public:
    ImageButton(QWidget* parent, const QString& text, const QIcon& normal, const QIcon& hot, const QSize& iconSize);

    const QIcon& NormalIcon() const { return m_normal; }
    const QIcon& HotIcon() const { return m_hot; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QIcon m_normal;
    QIcon m_hot;
};
