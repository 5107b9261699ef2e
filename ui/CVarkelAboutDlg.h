#pragma once
// The About box: the About bitmap with one OK button; modal, no caption bar,
// moved by dragging, deaf to Enter and Escape.
#include <QDialog>

class CVarkelAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CVarkelAboutDlg(QWidget* owner);
};
