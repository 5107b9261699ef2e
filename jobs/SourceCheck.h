#pragma once
// The checks a source passes before a run spends time on it.
#include <filesystem>
#include <optional>
#include <string>

// Why the file cannot be repaired before any work starts (missing, a folder,
// not a regular file, empty, 4 GiB or more, unreadable), or nothing when it
// can be read.
std::optional<std::string> SourceProblem(const std::filesystem::path& source);

// Why the source gave no repaired file: the source's problem when it has
// one, otherwise what its bytes lack.
std::string ScanFailureReason(const std::filesystem::path& source);
