#include "pages/CVarkelPDFRecModeDlg.h"

#include "jobs/ScratchFolder.h"
#include "runstate/RecoveryJob.h"
#include "pages/CVarkelPDFFilePreviewDlg.h"
#include "pages/CVarkelPDFSaveFileDlg.h"

#include <QPushButton>
#include <QRadioButton>

#include <exception>

CVarkelPDFRecModeDlg::CVarkelPDFRecModeDlg(QWidget* owner)
    : WizardPage(131, owner), m_nSourceKind(TheRecoveryJob().m_nSourceKind)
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
    standard->setChecked(true);
    advanced->setChecked(false);
    // Home leads to the first page only for a list of files.
    Control(CommonId::kHome)->setVisible(m_nSourceKind == 2);

    connect(standard, &QRadioButton::clicked, this, &CVarkelPDFRecModeDlg::OnStandard);
    connect(advanced, &QRadioButton::clicked, this, &CVarkelPDFRecModeDlg::OnAdvanced);
    connect(Control<QPushButton>(CommonId::kHome), &QPushButton::clicked, this,
            [this] { ShowAncestorAndHide(2); });
    connect(Control<QPushButton>(CommonId::kBack), &QPushButton::clicked, this, [this] {
        ClearScratchFolder();
        parentWidget()->show();
        deleteLater();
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

void CVarkelPDFRecModeDlg::OnNext()
{
    RecoveryJob& job = TheRecoveryJob();
    if (Control<QRadioButton>(kStandardRadio)->isChecked())
        job.m_nRecoveryMode = 1;
    else if (Control<QRadioButton>(kAdvancedRadio)->isChecked())
        job.m_nRecoveryMode = 2;
    try {
        if (m_nSourceKind == 1) {
            delete m_pPreviewDlg;
            m_pPreviewDlg = new CVarkelPDFFilePreviewDlg(this);
            m_pPreviewDlg->show();
            hide();
        } else if (m_nSourceKind == 2) {
            delete m_pSaveDlg;
            m_pSaveDlg = new CVarkelPDFSaveFileDlg(this);
            m_pSaveDlg->show();
            hide();
        }
    } catch (const std::exception&) {
        // A page that cannot be built leaves this page where it is.
    }
}
