#pragma once
// The places the commands write to, checked before a run: repair's OUTPUT
// (a regular file, replaced through a rename, links followed to the file
// they name) and preview's DIR (a folder the tool can write into).
#include <filesystem>
#include <string>

struct OutputPlace {
    std::filesystem::path path;   // where to write; empty when refused
    std::string problem;          // why it is refused
    bool badArgument = false;     // refused for what it is (exit 2), not for a failure (exit 1)
};

// The file that repair replaces: output itself, or the file that the chain of
// links at output ends in (it may not exist yet). Refuses a folder, a device,
// a FIFO and a socket, which a rename would replace by a regular file.
OutputPlace ResolveOutputFile(const std::filesystem::path& output);

// Preview's folder, created when missing; links are followed.
OutputPlace PrepareOutputFolder(const std::filesystem::path& folder);
