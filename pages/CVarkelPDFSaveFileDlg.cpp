/*
 * Collects the destination and output options, then starts the save run with this page as its
 * state and display. The constructor copies source kind, mode, source path and scratch folder, so
 * the page must be built after the earlier choices are in the job. Whether a run is active is read
 * from the job's shared flag, which Browse, Home and Back consult before acting.
 */
#include "pages/CVarkelPDFSaveFileDlg.h"

#include "jobs/PreviewExport.h"
#include "jobs/SaveRun.h"
#include "jobs/ScratchFolder.h"
#include "runstate/RecoveryJob.h"
#include "ui/FileChooser.h"
#include "ui/ImageButton.h"
#include "ui/PathText.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

#include <system_error>

using namespace SaveControl;

CVarkelPDFSaveFileDlg::CVarkelPDFSaveFileDlg(QWidget* owner) : RunPage(163, owner)
{
    AddHomeButton();
    AddBackButton(252);
    AddCloseButton(370);
    AddBottomButton(kSave, "Save", 311, 175, 176, "Click Save button to save repair PDF file.");
    // Stop sits in the same place as Save, at 311; OnSave hides Save before the run starts.
    AddStopButton(kStop, 311, "Click Stop button to stop the running process.");

    AddGroupFrame("Select destination path to save pdf files", Dlu(11, 76, 409, 93));
    AddCheckBox(kBesideSource, "Save output files in original PDF files folder", Dlu(17, 93, 152, 10));
    AddInfoButton(kBesideSourceInfo, Dlu(182, 90, 16, 16),
                  "Select this option to save repaired PDF file in its original file folder.");
    AddEdit(kDestination, Dlu(18, 110, 359, 16));
    AddTextButton(kBrowse, "....", Dlu(382, 109, 31, 18), "Browse folder to save output PDF file.");
    AddCheckBox(kImages, "Save Extracted Images", Dlu(20, 134, 91, 10));
    AddInfoButton(kImagesInfo, Dlu(119, 130, 16, 16),
                  "Select this option to save extracted images from corrupt PDF file.");
    AddCheckBox(kText, "Save Extracted Text", Dlu(20, 153, 82, 10));
    AddInfoButton(kTextInfo, Dlu(119, 150, 16, 16), "Select this option to save extracted text from corrupt PDF file.");

    AddProgressBar(kListProgress, Dlu(8, 173, 414, 10))->hide();
    AddLabel(kCurrentFile, QString(), Dlu(10, 189, 408, 15))->hide();
    AddProgressBar(kProgress, Dlu(8, 208, 414, 10))->hide();
    AddLabel(kStatus, QString(), Dlu(11, 222, 239, 10))->hide();

    // Copied once: a later change to the job does not reach this page.
    const RecoveryJob& job = TheRecoveryJob();
    m_nSourceKind = job.m_nSourceKind;
    m_nRecoveryMode = job.m_nRecoveryMode;
    m_strSourcePath = job.m_strSourcePath;
    m_strScratchFolder = GetScratchFolder();

    connect(Control<QCheckBox>(kBesideSource), &QCheckBox::clicked, this, &CVarkelPDFSaveFileDlg::OnBesideSource);
    connect(Control<QPushButton>(kBrowse), &QPushButton::clicked, this, &CVarkelPDFSaveFileDlg::OnBrowse);
    connect(Control<QPushButton>(kSave), &QPushButton::clicked, this, &CVarkelPDFSaveFileDlg::OnSave);
    connect(Control<QPushButton>(kStop), &QPushButton::clicked, this, &RunPage::StopCommand);
    connect(Control<QPushButton>(CommonId::kHome), &QPushButton::clicked, this, &CVarkelPDFSaveFileDlg::OnHome);
    connect(Control<QPushButton>(CommonId::kBack), &QPushButton::clicked, this, &CVarkelPDFSaveFileDlg::OnBack);
}

// Only the value 1 counts as running. The flag is atomic, so it can be read here while another
// thread changes it.
bool CVarkelPDFSaveFileDlg::IsRunning() const
{
    return TheRecoveryJob().m_nProcessRunning.load() == 1;
}

QAbstractButton* CVarkelPDFSaveFileDlg::DefaultButton() const
{
    return Control<QAbstractButton>(kSave);
}

QString CVarkelPDFSaveFileDlg::BusyRefusal() const
{
    return IsRunning() ? QString::fromLatin1(SaveTexts::kBusyLong) : QString();
}

// clicked arrives after the box has changed, so isChecked is already the new state. Ticking it
// disables the path field and Browse but keeps the text, which OnSave then does not check.
void CVarkelPDFSaveFileDlg::OnBesideSource()
{
    const bool own = !Control<QCheckBox>(kBesideSource)->isChecked();
    Control(kDestination)->setEnabled(own);
    Control(kBrowse)->setEnabled(own);
}

void CVarkelPDFSaveFileDlg::OnBrowse()
{
    if (IsRunning()) {
        Inform(QString::fromLatin1(SaveTexts::kBusyShort));
        return;
    }
    // A cancelled chooser gives an empty string, and a result that is not a directory is dropped
    // without a message; in both cases the field keeps its text. The chosen path is trimmed,
    // whereas OnSave takes the field's text as it stands.
    const QString chosen = Chooser().ChooseFolder(this, QString::fromLatin1(kFolderChooserTitle), QString()).trimmed();
    std::error_code error;
    if (!chosen.isEmpty() && std::filesystem::is_directory(ToPath(chosen), error))
        Control<QLineEdit>(kDestination)->setText(chosen);
}

void CVarkelPDFSaveFileDlg::OnSave()
{
    // The destination matters only when files are not saved beside their source. A refused path
    // returns before Save is hidden, so the user can correct it and press again.
    if (!Control<QCheckBox>(kBesideSource)->isChecked()) {
        const QString destination = Control<QLineEdit>(kDestination)->text();
        std::error_code error;
        if (destination.isEmpty() || !std::filesystem::exists(ToPath(destination), error)) {
            Inform(QString::fromLatin1(SaveTexts::kInvalidDestination));
            return;
        }
    }
    // No second Save between this press and the run hiding the button.
    Control(kSave)->hide();
    StartSaveRun(*this, *this);
}

// Tests the flag itself and shows the short text, while OnBack goes through RefusedWhileBusy.
void CVarkelPDFSaveFileDlg::OnHome()
{
    if (IsRunning()) {
        Inform(QString::fromLatin1(SaveTexts::kBusyShort));
        return;
    }
    // The run is given the scratch folder's path with this page, so the folder may be cleared only
    // after the running check has passed.
    ClearScratchFolder();
    emit HomeRequested();
}

void CVarkelPDFSaveFileDlg::OnBack()
{
    if (RefusedWhileBusy())
        return;
    // Comes after the busy check for the same reason as in OnHome, and before the signal that
    // leaves the page.
    ClearScratchFolder();
    emit BackRequested();
}
