/*
 * Checks that the help file exists before asking the desktop to open it, and reports either
 * failure in a message box over the owner.
 */
#include "app/HelpCommand.h"

#include "app/HelpFile.h"
#include "ui/DesktopActions.h"
#include "ui/MessagePresenter.h"

#include <QUrl>

#include <filesystem>
#include <system_error>

void OpenHelpFile(QWidget* owner)
{
    const std::filesystem::path help = HelpFilePath();
    std::error_code error;
    // With an error_code, exists() returns false instead of throwing.
    if (help.empty() || !std::filesystem::exists(help, error)) {
        Messages().ShowMessage(owner, QString::fromLatin1(kHelpFileMissing));
        return;
    }
    const QString path = QString::fromStdString(help.string());
    if (!Desktop().OpenUrl(QUrl::fromLocalFile(path)))
        Messages().ShowMessage(owner, QString::fromLatin1(kNoHelpViewer) + path);
}
