#pragma once
// The recovery-mode page: Standard or Advanced. Next records the mode in the
// job and reports Done.
#include "ui/WizardPage.h"

class CVarkelPDFRecModeDlg : public WizardPage {
    Q_OBJECT
public:
    enum Id { kStandardRadio = 1011, kAdvancedRadio = 1012, kStandardInfo = 1026, kAdvancedInfo = 1027 };

    explicit CVarkelPDFRecModeDlg(QWidget* owner);

private:
    void OnStandard();
    void OnAdvanced();
    void OnNext();
};
