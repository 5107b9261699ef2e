#pragma once
// The first page: one PDF file by path, or a list of files. It lives for the
// whole process; Next records the choice in the job and reports Done.
#include "ui/WizardPage.h"

#include <QStringList>

#include <filesystem>
#include <optional>
#include <string>

class CVarkelPDFRecDlgProjDlg : public WizardPage {
    Q_OBJECT
public:
    enum Id { kSingleRadio = 1000, kMultipleRadio = 1001, kPathEdit = 1002, kBrowse = 1009 };

    explicit CVarkelPDFRecDlgProjDlg(QWidget* owner = nullptr);

    // The files the program was opened with: one fills the single-file
    // choice; several choose the list and go on to it.
    void StartWith(const QStringList& files);

private:
    void OnSingleFile();
    void OnMultipleFiles();
    void OnBrowse();
    void OnNext();
    // The password the source needs (empty when it needs none), asked for
    // only then; nothing when the user cancels or the password is wrong.
    std::optional<std::string> PasswordFor(const std::filesystem::path& source);
};

inline constexpr const char* kInvalidSourcePath =
    "Please select valid PDF file path to continue the recovery process....";
inline constexpr const char* kPasswordPrompt =
    "This PDF file is password-protected. Please enter its password to continue the recovery process:";
inline constexpr const char* kWrongPassword = "The password does not open this PDF file. Please try again.";
