#pragma once
// The file-open dialogs and the folder browser of the wizard. Tests replace
// the chooser so that pages can be driven without modal dialogs. Call it on
// the UI thread only. Every choice is empty when the user cancels.
#include <QString>
#include <QStringList>

class QWidget;

class FileChooser {
public:
    virtual ~FileChooser() = default;
    // One existing PDF file (the first page's "....").
    virtual QString ChooseSourceFile(QWidget* owner) = 0;
    // Several PDF files (Add files).
    virtual QStringList ChooseSourceFiles(QWidget* owner) = 0;
    // A folder; startFolder may be empty.
    virtual QString ChooseFolder(QWidget* owner, const QString& title, const QString& startFolder) = 0;
};

FileChooser& Chooser();

// Replaces the chooser (tests); nullptr restores the dialogs.
void SetFileChooser(FileChooser* chooser);

inline constexpr const char* kPdfFilter = "PDF File(s) (*.pdf)";
