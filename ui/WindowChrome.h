#pragma once
// What the pages and the About box share as windows without a caption bar:
// such a window moves only when it is dragged (pressed and moved a few
// pixels) from its draggable band, a page's header or the whole About box;
// a click alone never moves it.
class QWidget;

// draggableHeight: the band from the window's top edge that moves it.
void MakeWizardWindow(QWidget* window, int draggableHeight);
