#pragma once
// Images of the wizard, by resource id (res/<id>.png, compiled into the program).
#include <QIcon>
#include <QPixmap>

// Registers the compiled-in resource file (images, style sheet) once.
void LoadWizardResources();

QPixmap ResourcePixmap(int id);
QIcon ResourceIcon(int id);

// Icon 128 with its smaller renderings.
QIcon ApplicationIcon();
