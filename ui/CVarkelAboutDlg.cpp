/*
 * Builds a fixed-size, frameless About box from a picture and an OK button laid over it, and
 * closes it as accepted by button or key.
 */
#include "ui/CVarkelAboutDlg.h"

#include "ui/AppTitle.h"
#include "ui/DialogUnits.h"
#include "ui/ImageButton.h"
#include "ui/Resources.h"
#include "ui/WindowChrome.h"

#include <QKeyEvent>
#include <QLabel>

CVarkelAboutDlg::CVarkelAboutDlg(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName("100");
    setWindowTitle(QString::fromLatin1(kAppTitle));
    // 220 x 124 units give 330 x 202 pixels (201.5 rounds up). Set first, because height() and
    // rect() below read it.
    setFixedSize(Dlu(0, 0, 220, 124).size());
    MakeWizardWindow(this, height());

    auto* picture = new QLabel(this);
    picture->setPixmap(ResourcePixmap(153));
    picture->setGeometry(rect());

    // Created after the picture, so it is stacked above it.
    auto* ok = new ImageButton(this, "OK", ResourceIcon(148), ResourceIcon(148), QSize(20, 20));
    ok->setObjectName("1");
    ok->setGeometry(Dlu(90, 98, 50, 14));
    ok->setToolTip("OK");
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void CVarkelAboutDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter and Escape close the box, as OK does.
    switch (event->key()) {
    // Handled here because ImageButton turns autoDefault off, which leaves Enter without a default
    // button, and QDialog's own Escape would reject.
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
