#pragma once
// The application: single instance, the wizard's look, the first page, and
// the help file.
class QApplication;
class QWidget;
class SingleInstanceLock;

inline constexpr const char* kAnotherInstance = "Another instance of application is already running";

class CVarkelPDFRecDlgProjApp {
public:
    // The start-up sequence: a second copy is told so and ends without a
    // page; the first copy shows the first page and runs until the close
    // command ends the event loop. Returns the process exit code.
    int InitInstance(QApplication& app, const SingleInstanceLock& lock);

    // One style for every page, button, list and message box.
    static void ApplyVisualStyle(QApplication& app);

    // Opens "Pagewright.html" beside the executable, or says it is missing.
    static void OpenHelpFile(QWidget* owner);
};
