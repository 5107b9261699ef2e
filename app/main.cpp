// Pagewright: the wizard that repairs damaged PDF files.
#include "app/CVarkelPDFRecDlgProjApp.h"
#include "app/SingleInstance.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // The lock comes first, before anything else of the program is built.
    SingleInstanceLock lock;
    QApplication app(argc, argv);
    QApplication::setApplicationName("Pagewright");
    QApplication::setDesktopFileName("pagewright");
    CVarkelPDFRecDlgProjApp wizard;
    return wizard.InitInstance(app, lock);
}
