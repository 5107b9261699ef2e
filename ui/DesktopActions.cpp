#include "ui/DesktopActions.h"

#include <QCoreApplication>
#include <QDesktopServices>

namespace {

class RealDesktop : public DesktopActions {
public:
    void OpenUrl(const QUrl& url) override { QDesktopServices::openUrl(url); }
    void Quit() override
    {
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    }
};

DesktopActions* g_actions = nullptr;

}  // namespace

DesktopActions& Desktop()
{
    static RealDesktop real;
    return g_actions != nullptr ? *g_actions : real;
}

void SetDesktopActions(DesktopActions* actions)
{
    g_actions = actions;
}
