#pragma once
// The size an image's coded data declares for itself, read from its header
// before any decoder sees it: a dictionary may say 8 x 8 over a JPEG 2000
// codestream of 60000 x 60000, and that decoder allocates outside the
// library's memory allowance.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace extract {

struct CodedImageSize {
    int64_t width = 0;
    int64_t height = 0;
    int components = 0;
};

// The JPEG 2000 size (SIZ) in the first `size` bytes of a codestream or a
// JP2 file; nothing when no whole SIZ segment is there.
std::optional<CodedImageSize> Jpeg2000Size(const unsigned char* data, size_t size);

}  // namespace extract
