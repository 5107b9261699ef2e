#pragma once
// A message with a long list behind "Show Details...": the text and an OK
// button, and, once asked for, the details in a read-only box of at least
// fifteen lines, one line each, that scrolls both ways. The window can be
// resized and maximised; it never grows past the screen.
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class DetailedMessageBox : public QDialog {
    Q_OBJECT
public:
    DetailedMessageBox(QWidget* owner, const QString& text, const QString& details);

    QPlainTextEdit* Details() const { return m_details; }
    QPushButton* DetailsButton() const { return m_toggle; }
    QPushButton* OkButton() const { return m_ok; }

    static constexpr int kLeastDetailLines = 15;

private:
    void ToggleDetails();

    QPlainTextEdit* m_details = nullptr;
    QPushButton* m_toggle = nullptr;
    QPushButton* m_ok = nullptr;
};

inline constexpr const char* kShowDetails = "Show Details...";
inline constexpr const char* kHideDetails = "Hide Details...";
