#pragma once
// The save page: destination and options, then the save run with progress,
// Stop and the completion message.
#include "jobs/ControlIds.h"
#include "jobs/PageState.h"
#include "ui/RunPage.h"

class CVarkelPDFSaveFileDlg : public RunPage, public SavePageState {
    Q_OBJECT
public:
    enum Id { kBesideSourceInfo = 1008, kImagesInfo = 1002, kTextInfo = 1003 };

    explicit CVarkelPDFSaveFileDlg(QWidget* owner);

protected:
    QString BusyRefusal() const override;
    // Enter saves (the page has no Next).
    QAbstractButton* DefaultButton() const override;

private:
    bool IsRunning() const;
    void OnBesideSource();
    void OnBrowse();
    void OnSave();
    void OnHome();
    void OnBack();
};

namespace SaveTexts {
inline constexpr const char* kBusyShort = "Please wait while process is running.";
inline constexpr const char* kBusyLong = "Please wait while process is running....";
inline constexpr const char* kInvalidDestination = "Please select valid destination folder path to save PDF files.";
}  // namespace SaveTexts
