#pragma once
// How many pages a damaged file's own page tree says it has.
#include <cstdint>
#include <optional>
#include <string_view>

namespace pdf {

// The /Count of a page-tree node that has no /Parent (a top node), when it
// is a whole non-negative number; nothing for any other object.
std::optional<int64_t> TopNodePageCount(std::string_view objectText);

}  // namespace pdf
