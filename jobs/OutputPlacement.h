#pragma once
// Making a save's folder and putting a finished file in place without ever
// replacing what exists: a taken name moves on to the next numbered copy.
#include <filesystem>
#include <string>

// Where something was made, or why nothing was (path empty).
struct Placement {
    std::filesystem::path path;
    std::string problem;
};

// Creates the output folder for one save: the stamped name, or its first
// numbered copy that does not exist yet. Each try is one mkdir, so another
// save (in this process or another) can never be handed the same folder.
Placement MakeOutputFolder(const std::string& destination, const std::string& stamp, const std::string& name);

// A new hidden, empty file beside the output (".name.XXXXXX") with the
// permissions a newly created file gets, for the repair to write into so that
// no half-written file ever carries the output's name. Empty path on failure,
// with errno set.
std::filesystem::path MakePartFile(const std::filesystem::path& output);

// Moves the part file to the output's name or, when that is taken, to its
// first free numbered copy ("report(2).pdf"); never over an existing file.
// On failure the part file stays where it is.
Placement PlaceWithoutReplacing(const std::filesystem::path& part, const std::filesystem::path& output);
