#pragma once
// The scratch folders: the wizard's "VarkPDFTm3" in the system temp folder,
// where the preview run keeps its temporary files, and the tool's private
// ones ("pagewright-cli-XXXXXX"). Paths are handed out with a trailing '/'.
// Each is claimed by the process using it (jobs/ProcessClaim.h), so that
// what a killed process left is told apart and removed at the next start.
#include "jobs/OutputPlacement.h"

#include <filesystem>

inline constexpr const char* kScratchFolderName = "VarkPDFTm3";
inline constexpr const char* kToolScratchPrefix = "pagewright-cli-";

// Creates the folder (mode 0700) when it is missing, claims it for this
// process and returns its path with a trailing '/'. Returns an empty path
// when the name is taken by something that is not a real folder owned by the
// current user (a link, a file, another user's folder), or another running
// process holds it: such a folder is never used.
std::filesystem::path GetScratchFolder();

// Deletes every file and subfolder below the folder and keeps the folder.
// Links are removed, never followed; single failures are ignored.
void EmptyFolder(const std::filesystem::path& folder);

// Empties the scratch folder and removes it; failures are ignored.
void ClearScratchFolder();

// A new private scratch folder for the tool in the system temp folder
// (mode 0700), claimed. Empty path on failure.
WorkInProgress MakeToolScratchFolder();

// At a program's start: the scratch folders in the system temp folder that
// no running process holds (the tool's, and the wizard's), with what is in them.
void RemoveLeftoverScratchFolders();

// Before a run writes into `folder`: the part files and unfinished save
// folders there that no running process holds (left by a killed run).
void RemoveLeftovers(const std::filesystem::path& folder);
