#pragma once
// The first page: one PDF file by path, or a list of files. It lives for the
// whole process; Next records the choice in the job and reports Done.
#include "ui/WizardPage.h"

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
};

inline constexpr const char* kInvalidSourcePath =
    "Please select valid PDF file path to continue the recovery process....";
