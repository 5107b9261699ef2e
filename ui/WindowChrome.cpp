#include "ui/WindowChrome.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace {

// A press in the band, then a move past the drag distance with the button
// held, moves the window: by the window manager where there is one, else by
// following the pointer until the button is released.
class MoveByDraggableBand : public QObject {
public:
    MoveByDraggableBand(QWidget* window, int height) : QObject(window), m_height(height) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton || mouse->position().y() >= m_height)
                return false;
            m_state = State::Pressed;
            m_pressedAt = mouse->globalPosition().toPoint();
            m_grab = m_pressedAt - window->frameGeometry().topLeft();
            return true;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (m_state == State::Idle)
                return false;
            if (!(mouse->buttons() & Qt::LeftButton)) {
                m_state = State::Idle;
                return false;
            }
            const QPoint at = mouse->globalPosition().toPoint();
            if (m_state == State::Pressed) {
                if ((at - m_pressedAt).manhattanLength() < QApplication::startDragDistance())
                    return true;
                m_state = State::Following;
                if (window->windowHandle() != nullptr && window->windowHandle()->startSystemMove()) {
                    m_state = State::Idle;   // the window manager moves it from here
                    return true;
                }
            }
            window->move(at - m_grab);
            return true;
        }
        case QEvent::MouseButtonRelease:
            m_state = State::Idle;
            return false;
        default:
            return false;
        }
    }

private:
    enum class State { Idle, Pressed, Following };
    int m_height;
    State m_state = State::Idle;
    QPoint m_pressedAt;
    QPoint m_grab;
};

}  // namespace

void MakeWizardWindow(QWidget* window, int draggableHeight)
{
    window->installEventFilter(new MoveByDraggableBand(window, draggableHeight));
}
