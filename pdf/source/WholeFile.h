#pragma once
// A whole file read into memory in large blocks, or searched block by block,
// for checks that look at every byte of a source before the engines do.
#include "pdf/source/FileBuffer.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace pdf {

// The first `size` bytes of the open file `fd` (as many as it holds when
// it shrinks while it is read, no more than `size` when it grows), read
// from its start whatever its offset; nullopt when it cannot be read or
// held. For a source that cannot be mapped safely.
std::optional<FileBuffer> ReadOpenFile(int fd, size_t size);

// True when the regular file at `path` holds `needle`, read a block at a
// time into one small buffer; false when it cannot be read.
bool FileHolds(const std::filesystem::path& path, std::string_view needle);

}  // namespace pdf
