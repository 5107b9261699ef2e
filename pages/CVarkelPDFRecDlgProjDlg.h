#pragma once
// The first page: one PDF file by path, or a list of files. It lives for the
// whole process and owns the chain of pages behind it.
#include "app/WizardPage.h"

#include <QPointer>

class CVarkelMultiplePDFFilesDlg;
class CVarkelPDFRecModeDlg;

class CVarkelPDFRecDlgProjDlg : public WizardPage {
    Q_OBJECT
public:
    enum Id { kSingleRadio = 1000, kMultipleRadio = 1001, kPathEdit = 1002, kBrowse = 1009 };

    explicit CVarkelPDFRecDlgProjDlg(QWidget* owner = nullptr);

private:
    void OnSingleFile();
    void OnMultipleFiles();
    void OnBrowse();
    void OnNext();

    QPointer<CVarkelPDFRecModeDlg> m_pModeDlg;
    QPointer<CVarkelMultiplePDFFilesDlg> m_pMultipleDlg;
};

inline constexpr const char* kInvalidSourcePath =
    "Please select valid PDF file path to continue the recovery process....";
