#include "app/CVarkelPDFRecDlgProjApp.h"

#include "app/SingleInstance.h"
#include "app/WizardCommandLine.h"
#include "app/WizardFrame.h"
#include "jobs/ScratchFolder.h"
#include "ui/MessagePresenter.h"
#include "ui/PathText.h"
#include "ui/Resources.h"

#include <QApplication>
#include <QFile>
#include <QFontInfo>

#include <cstdio>
#include <string>
#include <vector>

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
// absolute paths: the wizard's own folder is no one's working folder. Qt
// has taken its own options out of the arguments by now.
QStringList GivenFiles(const QStringList& arguments)
{
    std::vector<std::string> given;
    for (qsizetype i = 1; i < arguments.size(); ++i)
        given.push_back(ToPath(arguments[i]).native());
    const WizardCommandLine line = ReadWizardCommandLine(given);
    for (const std::string& note : line.ignored)
        std::fprintf(stderr, "pagewright: %s\n", note.c_str());
    QStringList files;
    for (const std::filesystem::path& file : line.files)
        files << FromPath(file);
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
