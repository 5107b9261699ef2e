#pragma once
// The sources of a save: each FILE as it is given, each folder (a link to
// one included) as every PDF file under it, found by the list page's search.
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct SaveSources {
    std::vector<std::filesystem::path> files;
    // Folders that gave no file or could not be read in full, with why.
    std::vector<std::pair<std::filesystem::path, std::string>> problems;
};

// keepGoing is asked as the folders are searched; a no ends the search.
SaveSources GatherSaveSources(const std::vector<std::filesystem::path>& arguments,
                              const std::function<bool()>& keepGoing);
