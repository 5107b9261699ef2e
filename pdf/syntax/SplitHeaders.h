#pragma once
// Some writers put every token on a line of its own, object headers too
// ("3\n0\nobj"). Both engines find objects by header lines, so such a header
// is joined in place into one line ("3 0 obj" and blanks) right after the
// source is loaded. Nothing moves: offsets stay as they are.
#include <cstddef>
#include <functional>
#include <string_view>

namespace pdf {

class SourceKeywords;

// Joins every header of `text` that begins a line, names a number in the
// object range and generation 0, and has a line break between its tokens,
// writing where `writable(offset, length)` says those bytes of `text` may be
// rewritten. Stops early, leaving the rest as it is, when the
// process-running flag is cleared. `found`: the places of "obj" in `text`
// as it was before the join, when a pass found them.
void JoinSplitObjectHeaders(std::string_view text, const std::function<char*(size_t, size_t)>& writable,
                            const SourceKeywords* found = nullptr);

}  // namespace pdf
