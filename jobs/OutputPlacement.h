#pragma once
// Making a save's folder and putting a finished file or folder in place
// without ever replacing what exists: a taken name moves on to the next
// numbered copy. What is still being written has a hidden name that marks it
// as this program's work in progress and is claimed by the process writing
// it, so that a later run can remove it once no process holds it
// (jobs/ScratchFolder.h).
#include "jobs/ProcessClaim.h"

#include <filesystem>
#include <string>

// Where something was made, or why nothing was (path empty).
struct Placement {
    std::filesystem::path path;
    std::string problem;
};

// A file or folder being written, and this process's claim on it.
struct WorkInProgress {
    std::filesystem::path path;
    ProcessClaim claim;
};

// How the names of work in progress begin and go on.
inline constexpr const char* kSaveFolderPrefix = ".pagewright-saving-";
inline constexpr const char* kPartFileMarker = ".pagewright-part-";

// A new hidden folder in the destination (".pagewright-saving-XXXXXX", with
// the permissions a newly made folder gets) that one save fills before it
// takes its stamped name. Empty path on failure, with the reason.
WorkInProgress MakeSaveFolder(const std::string& destination, std::string& problem);

// Gives the finished save folder its stamped name in the destination, or
// the first numbered copy of it that does not exist yet. Each try is one
// rename that never replaces, so another save (in this process or another)
// can never take the same name. On failure the folder stays where it is.
Placement PlaceFolderWithoutReplacing(const std::filesystem::path& work, const std::string& destination,
                                      const std::string& stamp, const std::string& name);

// A new hidden, empty file beside the output (".name.pagewright-part-XXXXXX",
// the name shortened where it would not fit) with the permissions a newly
// created file gets, for the repair to write into so that no half-written
// file ever carries the output's name. Empty path on failure, with errno set.
WorkInProgress MakePartFile(const std::filesystem::path& output);

// Moves the part file to the output's name or, when that is taken, to its
// first free numbered copy ("report(2).pdf"); never over an existing file.
// On failure the part file stays where it is.
Placement PlaceWithoutReplacing(const std::filesystem::path& part, const std::filesystem::path& output);
