#include "ui/WindowChrome.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace {

constexpr const char* kWizardWindowProperty = "pagewrightWindow";

// Turns Enter and Escape into no key at all before any control of a wizard
// window sees them. Other windows (file dialogs, message boxes) keep them.
class SwallowEnterEscape : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        return widget != nullptr && widget->window()->property(kWizardWindowProperty).toBool();
    }
};

// A press on the window's own surface (no control took it) starts a move.
class MoveByFreeSurface : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = static_cast<QWidget*>(watched);
        auto* mouse = static_cast<QMouseEvent*>(event);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (mouse->button() != Qt::LeftButton)
                return false;
            m_grab = mouse->globalPosition().toPoint() - window->frameGeometry().topLeft();
            m_dragging = true;
            if (window->windowHandle() != nullptr && window->windowHandle()->startSystemMove())
                m_dragging = false;  // the window manager moves it
            return true;
        case QEvent::MouseMove:
            if (m_dragging && (mouse->buttons() & Qt::LeftButton))
                window->move(mouse->globalPosition().toPoint() - m_grab);
            return m_dragging;
        case QEvent::MouseButtonRelease:
            m_dragging = false;
            return false;
        default:
            return false;
        }
    }

private:
    QPoint m_grab;
    bool m_dragging = false;
};

}  // namespace

void MakeWizardWindow(QWidget* window)
{
    static SwallowEnterEscape* keys = nullptr;
    if (keys == nullptr) {
        keys = new SwallowEnterEscape(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(keys);
    }
    window->setProperty(kWizardWindowProperty, true);
    window->installEventFilter(new MoveByFreeSurface(window));
}
