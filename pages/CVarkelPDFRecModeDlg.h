#pragma once
// The recovery-mode page: Standard or Advanced. It leads to the preview page
// for a single file and straight to the save page for a list of files.
#include "app/WizardPage.h"

#include <QPointer>

class CVarkelPDFFilePreviewDlg;
class CVarkelPDFSaveFileDlg;

class CVarkelPDFRecModeDlg : public WizardPage {
    Q_OBJECT
public:
    enum Id { kStandardRadio = 1011, kAdvancedRadio = 1012, kStandardInfo = 1026, kAdvancedInfo = 1027 };

    explicit CVarkelPDFRecModeDlg(QWidget* owner);

private:
    void OnStandard();
    void OnAdvanced();
    void OnNext();

    int m_nSourceKind = 0;
    QPointer<CVarkelPDFFilePreviewDlg> m_pPreviewDlg;
    QPointer<CVarkelPDFSaveFileDlg> m_pSaveDlg;
};
