#pragma once
// Some writers put every token on a line of its own, object headers too
// ("3\n0\nobj"). Both engines find objects by header lines, so such a header
// is joined in place into one line ("3 0 obj" and blanks) right after the
// source is loaded. Nothing moves: offsets stay as they are.
#include <cstddef>

namespace pdf {

// Joins every header that begins a line, names a number in the object range
// and generation 0, and has a line break between its tokens. Stops early,
// leaving the rest as it is, when the process-running flag is cleared.
void JoinSplitObjectHeaders(char* data, size_t size);

}  // namespace pdf
