/*
 * Lets the user choose one PDF file or a list of files and records the choice in the shared job.
 * Clicks and StartWith both go through OnSingleFile and OnMultipleFiles, and OnNext reads the
 * choice back from the radio buttons. For a single file the job is written only after the path is
 * found to exist and PasswordFor has returned a value, so a refused or cancelled Next leaves the
 * job as it was.
 */
#include "pages/CVarkelPDFRecDlgProjDlg.h"

#include "jobs/SourceEncryption.h"
#include "runstate/RecoveryJob.h"
#include "ui/MessagePresenter.h"
#include "ui/FileChooser.h"
#include "ui/PathText.h"
#include "ui/Resources.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <filesystem>
#include <system_error>

CVarkelPDFRecDlgProjDlg::CVarkelPDFRecDlgProjDlg(QWidget* owner) : WizardPage(102, owner)
{
    setWindowIcon(ApplicationIcon());
    AddNextButton(309);
    AddCloseButton(370);

    AddGroupFrame(QString(), Dlu(16, 85, 402, 58));
    AddGroupFrame(QString(), Dlu(16, 152, 402, 31));
    QRadioButton* single = AddRadioButton(kSingleRadio, "Select single PDF file", Dlu(22, 97, 81, 10));
    AddEdit(kPathEdit, Dlu(26, 114, 346, 16));
    AddTextButton(kBrowse, "....", Dlu(378, 113, 31, 19), "Browse PDF file for recovery.");
    QRadioButton* multiple = AddRadioButton(kMultipleRadio, "Select multiple PDF files", Dlu(21, 164, 91, 10));
    // setChecked does not emit clicked, so OnSingleFile does not run here; the path field simply
    // starts out enabled.
    single->setChecked(true);

    connect(single, &QRadioButton::clicked, this, &CVarkelPDFRecDlgProjDlg::OnSingleFile);
    connect(multiple, &QRadioButton::clicked, this, &CVarkelPDFRecDlgProjDlg::OnMultipleFiles);
    connect(Control<QPushButton>(kBrowse), &QPushButton::clicked, this, &CVarkelPDFRecDlgProjDlg::OnBrowse);
    connect(Control<QPushButton>(CommonId::kNext), &QPushButton::clicked, this, &CVarkelPDFRecDlgProjDlg::OnNext);
}

// One file only fills the field, and the user still presses Next. Several files move on at once,
// but their paths are not recorded here. An empty list changes nothing.
void CVarkelPDFRecDlgProjDlg::StartWith(const QStringList& files)
{
    if (files.size() == 1) {
        OnSingleFile();
        Control<QLineEdit>(kPathEdit)->setText(files.front());
    } else if (files.size() > 1) {
        OnMultipleFiles();
        OnNext();
    }
}

// Sets both buttons itself because StartWith calls it without a click.
void CVarkelPDFRecDlgProjDlg::OnSingleFile()
{
    Control<QRadioButton>(kSingleRadio)->setChecked(true);
    Control<QLineEdit>(kPathEdit)->setEnabled(true);
    Control<QRadioButton>(kMultipleRadio)->setChecked(false);
}

// Disables the path field but keeps its text, so going back to the single-file choice finds the
// earlier path again.
void CVarkelPDFRecDlgProjDlg::OnMultipleFiles()
{
    Control<QRadioButton>(kSingleRadio)->setChecked(false);
    Control<QLineEdit>(kPathEdit)->setEnabled(false);
    Control<QRadioButton>(kMultipleRadio)->setChecked(true);
}

void CVarkelPDFRecDlgProjDlg::OnBrowse()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString chosen = Chooser().ChooseSourceFile(this);
    // An empty result means nothing was chosen; the path already in the field stays.
    if (!chosen.isEmpty())
        Control<QLineEdit>(kPathEdit)->setText(chosen);
    QApplication::restoreOverrideCursor();
}

void CVarkelPDFRecDlgProjDlg::OnNext()
{
    RecoveryJob& job = TheRecoveryJob();
    if (Control<QRadioButton>(kSingleRadio)->isChecked()) {
        // Taken as typed: a path with blanks around it names another file.
        const QString path = Control<QLineEdit>(kPathEdit)->text();
        // With an error code, exists returns false instead of throwing when the path cannot be
        // examined, so that case gets the same message as a missing file.
        std::error_code error;
        if (path.isEmpty() || !std::filesystem::exists(ToPath(path), error)) {
            Inform(QString::fromLatin1(kInvalidSourcePath));
            return;
        }
        // No message is needed here on failure: PasswordFor has already reported a wrong password,
        // and a cancel stays silent.
        std::optional<std::string> password = PasswordFor(ToPath(path));
        if (!password)
            return;
        job.m_nSourceKind = 1;
        job.m_strSourcePath = ToPath(path);
        job.m_strPassword = std::move(*password);
        emit Done();
    } else if (Control<QRadioButton>(kMultipleRadio)->isChecked()) {
        job.m_nSourceKind = 2;
        // This page outlives a single recovery, so the path and password of an earlier single-file
        // choice are wiped.
        job.m_strSourcePath.clear();
        job.m_strPassword.clear();
        emit Done();
    }
}

// Probes the file with an empty password first, then once more with the typed one. There is no
// retry loop: after a wrong password the user presses Next again.
std::optional<std::string> CVarkelPDFRecDlgProjDlg::PasswordFor(const std::filesystem::path& source)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool needed = SourceNeedsPassword(source, {});
    // Restored before the prompt, so the user does not type under a wait cursor.
    QApplication::restoreOverrideCursor();
    if (!needed)
        return std::string();
    const std::optional<QString> typed = Messages().AskPassword(this, QString::fromLatin1(kPasswordPrompt));
    if (!typed)
        return std::nullopt;
    // toStdString encodes as UTF-8, so a typed "é" is tested and stored as two bytes.
    const std::string password = typed->toStdString();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool refused = SourceNeedsPassword(source, password);
    QApplication::restoreOverrideCursor();
    if (refused) {
        Inform(QString::fromLatin1(kWrongPassword));
        return std::nullopt;
    }
    return password;
}
