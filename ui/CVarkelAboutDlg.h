#pragma once
// The About box: the About bitmap with one OK button; modal, no caption bar,
// moved by dragging; Enter and Escape close it as OK does.
#include <QDialog>

class CVarkelAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CVarkelAboutDlg(QWidget* owner);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
