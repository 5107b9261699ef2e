#pragma once
// The header that begins an object, "12 0 obj", with any generation from 0
// to 65535 ("6 1 obj" is the object that "6 1 R" names), as both engines
// find it in a line.
#include <cstdint>
#include <string_view>

namespace pdf {

// What the engines look for first: the end of every header.
inline constexpr std::string_view kHeaderKeyword = " obj";

// Where the " G obj" of a header begins in `line`, given where a " obj"
// stands in it: a blank, at most five digits (a generation up to 65535) and
// a blank stand before it, and the line is not a comment that names an
// object ("% 2 0 obj" is what a writer notes in an uncompressed object
// stream). npos when it is no header's.
size_t HeaderGapAt(std::string_view line, size_t keyword);

// The generation the header at the start of `objectText` gives; 0 when it
// gives none.
int32_t HeaderGeneration(std::string_view objectText);

}  // namespace pdf
