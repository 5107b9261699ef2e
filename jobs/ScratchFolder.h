#pragma once
// The scratch folder "VarkPDFTm3" in the system temp folder, where the preview
// run keeps its temporary files. Paths are handed out with a trailing '/'.
#include <filesystem>

inline constexpr const char* kScratchFolderName = "VarkPDFTm3";

// Creates the folder (mode 0700) when it is missing and returns its path with a
// trailing '/'. Returns an empty path when the name is taken by something that
// is not a real folder owned by the current user (a link, a file, another
// user's folder): such a folder is never used.
std::filesystem::path GetScratchFolder();

// Deletes every file and subfolder below the folder and keeps the folder.
// Links are removed, never followed; single failures are ignored.
void EmptyFolder(const std::filesystem::path& folder);

// Empties the scratch folder and removes it; failures are ignored.
void ClearScratchFolder();
