#pragma once
// The application: single instance, the wizard's look, and the wizard frame
// with its first page.
class QApplication;
class SingleInstanceLock;

inline constexpr const char* kAnotherInstance = "Another instance of application is already running";

class CVarkelPDFRecDlgProjApp {
public:
    // The start-up sequence: a second copy is told so and ends without a
    // page; the first copy shows the first page and runs until the close
    // command ends the event loop; files given on the command line start
    // the wizard with them chosen. Returns the process exit code.
    int InitInstance(QApplication& app, const SingleInstanceLock& lock);

    // One style for every page, button, list and message box.
    static void ApplyVisualStyle(QApplication& app);
};
