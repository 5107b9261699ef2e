#pragma once
// Zlib data as PDF streams hold it: inflated in chunks that poll the running
// flag and stop at a cap, and compressed again.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace pdf {

enum class InflateEnd {
    Complete,     // the zlib stream ended properly
    Broken,       // the data failed or ran out before the stream's end
    Unfinished,   // the cap was passed or the run was stopped: nothing is known
};

// Inflates `data`, handing every piece of output to `sink` as it comes, until
// the stream ends, fails, or more than `cap` bytes came out.
InflateEnd InflateInto(std::string_view data, uint64_t cap, const std::function<void(std::string_view)>& sink);

// Inflates what can be inflated, up to about `cap` bytes; `complete` tells
// whether the stream ended properly.
std::string Inflate(std::string_view data, uint64_t cap, bool& complete);

// The bytes as one zlib stream.
std::string Deflate(std::string_view bytes);

}  // namespace pdf
