#pragma once
// What the wizard asks of the desktop: open a file or a web page with the
// user's viewer, and end the application. Tests replace it so that no viewer
// starts and the test process goes on.
#include <QUrl>

class DesktopActions {
public:
    virtual ~DesktopActions() = default;
    // False when no program on the desktop took it.
    virtual bool OpenUrl(const QUrl& url) = 0;
    // Ends the application's event loop, with exit status 0, once the
    // current handler returns.
    virtual void Quit() = 0;
};

DesktopActions& Desktop();

// Replaces the desktop actions (tests); nullptr restores the real ones.
void SetDesktopActions(DesktopActions* actions);
