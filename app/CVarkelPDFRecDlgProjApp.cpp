#include "app/CVarkelPDFRecDlgProjApp.h"

#include "app/SingleInstance.h"
#include "app/WizardFrame.h"
#include "jobs/ScratchFolder.h"
#include "ui/MessagePresenter.h"
#include "ui/Resources.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>

namespace {

// A compact sans face, so that the texts fit the controls as laid out.
QFont WizardFont()
{
    QFont font;
    for (const char* name : {"Nimbus Sans", "Liberation Sans", "Arimo", "Arial"}) {
        const QFont candidate{QString::fromLatin1(name)};
        if (QFontInfo(candidate).family().startsWith(QString::fromLatin1(name))) {
            font = candidate;
            break;
        }
    }
    font.setPixelSize(11);
    return font;
}

// The files the program was opened with (a file manager's "Open with"), as
// absolute paths: the wizard's own folder is no one's working folder.
QStringList GivenFiles(const QStringList& arguments)
{
    QStringList files;
    for (qsizetype i = 1; i < arguments.size(); ++i)
        files << QFileInfo(arguments[i]).absoluteFilePath();
    return files;
}

}  // namespace

int CVarkelPDFRecDlgProjApp::InitInstance(QApplication& app, const SingleInstanceLock& lock)
{
    ApplyVisualStyle(app);
    if (lock.AlreadyRunning()) {
        Messages().ShowMessage(nullptr, QString::fromLatin1(kAnotherInstance));
        return 0;
    }
    // What killed runs of the wizard or the tool left in the temp folder.
    RemoveLeftoverScratchFolders();
    WizardFrame wizard;
    wizard.Start(GivenFiles(QApplication::arguments()));
    return app.exec();
}

void CVarkelPDFRecDlgProjApp::ApplyVisualStyle(QApplication& app)
{
    LoadWizardResources();
    app.setStyle("Fusion");
    app.setFont(WizardFont());
    app.setWindowIcon(ApplicationIcon());
    QFile sheet(":/res/pagewright.qss");
    if (sheet.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
}
