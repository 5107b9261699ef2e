#pragma once
// "Show preview in PDF viewer": copies the preview copy into a folder the user
// picks, under a time-stamped name (numbered, "...VRKREP_report(2).pdf", when
// that name is taken: nothing is replaced) and opens it with the desktop's
// viewer; the preview copy stays for another export while the page shows it.
// Runs on the UI thread while no run works; the page shows the wait cursor
// around it.
#include "jobs/OutputNaming.h"
#include "jobs/PageState.h"
#include "jobs/PageView.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

inline constexpr const char* kFolderChooserTitle = "Select location to select file(s).";
inline constexpr const char* kNoPreviewCopy = "There is no repaired file to show: the repair of this file gave none.";

// Asks for a folder (the folder browser in the wizard); nothing when cancelled.
using FolderChooser = std::function<std::optional<std::filesystem::path>(const std::string& title)>;

// Returns the exported file when one was written and handed to the viewer.
// The clock stamps the name.
std::optional<std::filesystem::path> ExportPreviewCopy(PreviewPageState& page, PageView& view,
                                                       const FolderChooser& chooseFolder,
                                                       const StampClock& clock = SystemClock);
