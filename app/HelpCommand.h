#pragma once
// The Help command of every page's Help menu.
class QWidget;

// Opens "Pagewright.html" beside the executable, or says it is missing.
void OpenHelpFile(QWidget* owner);
