/*
 * Asks the user for files or a folder through modal Qt dialogs, and turns a cancelled dialog into
 * an empty result. Chooser() hands out these dialogs unless SetFileChooser has put another chooser
 * in front of them.
 */
#include "ui/FileChooser.h"

#include <QFileDialog>

namespace {

// Qt's own dialogs, so that they follow the wizard's style sheet.
constexpr QFileDialog::Options kOptions = QFileDialog::DontUseNativeDialog;

class DialogChooser : public FileChooser {
public:
    QString ChooseSourceFile(QWidget* owner) override
    {
        QFileDialog dialog(owner, QString(), QString(), QString::fromLatin1(kPdfFilter));
        dialog.setOptions(kOptions);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix("pdf");
        dialog.selectFile("*.pdf");
        // The second test keeps constFirst from running on an empty list, which is not allowed.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().constFirst();
    }

    QStringList ChooseSourceFiles(QWidget* owner) override
    {
        QFileDialog dialog(owner, QString(), QString(), QString::fromLatin1(kPdfFilter));
        dialog.setOptions(kOptions);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setDefaultSuffix("pdf");
        if (dialog.exec() != QDialog::Accepted)
            return {};
        return dialog.selectedFiles();
    }

    QString ChooseFolder(QWidget* owner, const QString& title, const QString& startFolder) override
    {
        // Needs no check of its own, as getExistingDirectory returns an empty string on cancel.
        return QFileDialog::getExistingDirectory(owner, title, startFolder,
                                                 kOptions | QFileDialog::ShowDirsOnly);
    }
};

// Borrowed, not owned: whoever sets it must keep it alive until it is replaced or reset.
FileChooser* g_chooser = nullptr;

}  // namespace

FileChooser& Chooser()
{
    static DialogChooser dialogs;
    return g_chooser != nullptr ? *g_chooser : dialogs;
}

void SetFileChooser(FileChooser* chooser)
{
    g_chooser = chooser;
}
