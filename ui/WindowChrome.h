#pragma once
// What the pages and the About box share as windows without a caption bar:
// they move when dragged by any free point, and Enter and Escape do nothing
// in them (no default button, no cancel).
class QWidget;

void MakeWizardWindow(QWidget* window);
