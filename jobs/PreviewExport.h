#pragma once
// "Show preview in PDF viewer": copies the preview copy into a folder the user
// picks, under a time-stamped name (its first free numbered copy when that is
// taken: nothing there is ever replaced), opens it with the desktop's viewer
// and deletes the preview copy. Runs on the UI thread while no run works; the
// page shows the wait cursor around it.
#include "jobs/OutputNaming.h"
#include "jobs/PageState.h"
#include "jobs/PageView.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

inline constexpr const char* kFolderChooserTitle = "Select location to select file(s).";

// Asks for a folder (the folder browser in the wizard); nothing when cancelled.
using FolderChooser = std::function<std::optional<std::filesystem::path>(const std::string& title)>;

// Returns the exported file when one was written and handed to the viewer.
std::optional<std::filesystem::path> ExportPreviewCopy(PreviewPageState& page, PageView& view,
                                                       const FolderChooser& chooseFolder,
                                                       const SaveClock& clock = SystemClock);
