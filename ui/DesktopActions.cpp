#include "ui/DesktopActions.h"

#include <QCoreApplication>
#include <QDesktopServices>

namespace {

class RealDesktop : public DesktopActions {
public:
    bool OpenUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
    // exit, not quit: quit asks every window to close first, and a page
    // answers the system's close request with the close command instead.
    void Quit() override { QCoreApplication::exit(0); }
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
