#pragma once
// What a save writes beside the repaired file when asked: the image objects
// and the text of the repaired file. Each returns what it left out and why,
// or nothing when everything was written.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// How far the images are: objects looked at, of all.
using ExtrasProgress = std::function<void(int done, int total)>;

// Images as "img-%04d.png" (by object number) in the folder; polls the
// running flag before each object and tells `progress` after each.
std::optional<std::string> SaveExtractedImages(const std::filesystem::path& repaired,
                                               const std::filesystem::path& folder,
                                               const ExtrasProgress& progress = {});

// The text as one UTF-8 file, pages separated by a form feed.
std::optional<std::string> SaveExtractedText(const std::filesystem::path& repaired,
                                             const std::filesystem::path& textFile);
