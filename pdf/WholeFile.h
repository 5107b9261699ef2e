#pragma once
// A whole file read into memory in large blocks, for checks that look at
// every byte of a source before the engines do.
#include "pdf/FileBuffer.h"

#include <filesystem>
#include <optional>

namespace pdf {

// The bytes of the regular file at `path` (as many as it holds when it
// shrinks while it is read, no more than it had when it grows); nullopt
// when it cannot be opened, read or held.
std::optional<FileBuffer> ReadWholeFile(const std::filesystem::path& path);

}  // namespace pdf
