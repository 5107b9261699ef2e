/*
 * Offers two recovery modes and stores the chosen one in the shared job as 1 for Standard or 2 for
 * Advanced before reporting Done. Later pages copy that number when they are built, so it has to
 * be in the job before Done is emitted.
 */
#include "pages/CVarkelPDFRecModeDlg.h"

#include "jobs/ScratchFolder.h"
#include "runstate/RecoveryJob.h"

#include <QPushButton>
#include <QRadioButton>

CVarkelPDFRecModeDlg::CVarkelPDFRecModeDlg(QWidget* owner)
    : WizardPage(131, owner)
{
    AddHomeButton();
    AddBackButton(249);
    AddNextButton(309);
    AddCloseButton(369);

    AddGroupFrame("Select Recovery mode", Dlu(26, 95, 373, 57));
    QRadioButton* standard = AddRadioButton(kStandardRadio, "Standard Mode", Dlu(34, 111, 65, 10));
    AddInfoButton(kStandardInfo, Dlu(114, 109, 16, 16), "Select this option to extract data from corrupt PDF file.");
    QRadioButton* advanced = AddRadioButton(kAdvancedRadio, "Advanced Mode", Dlu(34, 133, 67, 10));
    AddInfoButton(kAdvancedInfo, Dlu(114, 130, 16, 16),
                  "Select this option to extract maximum possible data from corrupt PDF file.");
    // The page starts on Standard whatever mode the job holds, so an earlier Advanced choice is
    // not shown again on a newly built page.
    standard->setChecked(true);
    advanced->setChecked(false);
    // Home leads to the first page only for a list of files.
    Control(CommonId::kHome)->setVisible(TheRecoveryJob().m_nSourceKind == 2);

    // Both handlers are tied to clicked, which setChecked does not emit, so setting the buttons
    // inside them does not call them again.
    connect(standard, &QRadioButton::clicked, this, &CVarkelPDFRecModeDlg::OnStandard);
    connect(advanced, &QRadioButton::clicked, this, &CVarkelPDFRecModeDlg::OnAdvanced);
    connect(Control<QPushButton>(CommonId::kHome), &QPushButton::clicked, this,
            &WizardPage::HomeRequested);
    // The scratch folder is cleared before the signal, because directly connected slots run during
    // the emit and may already switch pages.
    connect(Control<QPushButton>(CommonId::kBack), &QPushButton::clicked, this, [this] {
        ClearScratchFolder();
        emit BackRequested();
    });
    connect(Control<QPushButton>(CommonId::kNext), &QPushButton::clicked, this, &CVarkelPDFRecModeDlg::OnNext);
}

void CVarkelPDFRecModeDlg::OnStandard()
{
    Control<QRadioButton>(kStandardRadio)->setChecked(true);
    Control<QRadioButton>(kAdvancedRadio)->setChecked(false);
}

void CVarkelPDFRecModeDlg::OnAdvanced()
{
    Control<QRadioButton>(kStandardRadio)->setChecked(false);
    Control<QRadioButton>(kAdvancedRadio)->setChecked(true);
}

// The mode is written only here, so clicking the radio buttons and then leaving by Back keeps the
// job's earlier value. If neither button were checked, that value would also stay and Done would
// still be reported.
void CVarkelPDFRecModeDlg::OnNext()
{
    RecoveryJob& job = TheRecoveryJob();
    if (Control<QRadioButton>(kStandardRadio)->isChecked())
        job.m_nRecoveryMode = 1;
    else if (Control<QRadioButton>(kAdvancedRadio)->isChecked())
        job.m_nRecoveryMode = 2;
    emit Done();
}
