// Pagewright: the wizard that repairs damaged PDF files.
#include "app/CVarkelPDFRecDlgProjApp.h"
#include "app/SingleInstance.h"
#include "app/WizardCommandLine.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    // --help and --version are answered on the terminal, without a display.
    const WizardCommandLine asked = ReadWizardCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (asked.action == WizardCommandLine::Action::Help) {
        std::fputs(WizardUsageText().c_str(), stdout);
        return 0;
    }
    if (asked.action == WizardCommandLine::Action::Version) {
        std::fputs(WizardVersionText().c_str(), stdout);
        return 0;
    }
    // The lock comes first, before anything else of the program is built.
    SingleInstanceLock lock;
    QApplication app(argc, argv);
    QApplication::setApplicationName("Pagewright");
    QApplication::setDesktopFileName("pagewright");
    CVarkelPDFRecDlgProjApp wizard;
    return wizard.InitInstance(app, lock);
}
