#pragma once
// What a save writes beside the repaired file when asked: the image objects
// and the text of the repaired file. Each returns what it left out and why,
// or nothing when everything was written.
#include <filesystem>
#include <optional>
#include <string>

// Images as "img-%04d.png" (by object number) in the folder; polls the
// running flag before each object.
std::optional<std::string> SaveExtractedImages(const std::filesystem::path& repaired,
                                               const std::filesystem::path& folder);

// The text as one UTF-8 file, pages separated by a form feed.
std::optional<std::string> SaveExtractedText(const std::filesystem::path& repaired,
                                             const std::filesystem::path& textFile);
