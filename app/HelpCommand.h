#pragma once
// The Help command of every page's Help menu.
class QWidget;

inline constexpr const char* kNoHelpViewer = "No program could open the help file. Open it in a web browser:\n";

// Opens "Pagewright.html" beside the executable, or says that it is missing
// or where it is when no program opens it.
void OpenHelpFile(QWidget* owner);
