#pragma once
// How many pages a damaged file's own page tree says it has.
#include "pdf/syntax/PdfDictionary.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace pdf {

// A node's /Count, when it is a whole non-negative number.
std::optional<int64_t> NodePageCount(const Dictionary& node);

// The pages a node's lost kid stood for: the node's /Count less the pages its
// other kids account for (`known`: a page one, a surviving node its /Count),
// where that kid is the only one of `unknownKids` not accounted for and
// something is left over; else one. Never more than kMostLostPages, so a
// count no document has makes no flood of blank pages.
inline constexpr int64_t kMostLostPages = 10000;
int64_t PagesOfLostKid(std::optional<int64_t> nodeCount, int64_t known, size_t unknownKids);

// The /Count of a page-tree node that has no /Parent (a top node), when it
// is a whole non-negative number; nothing for any other object.
std::optional<int64_t> TopNodePageCount(std::string_view objectText);

}  // namespace pdf
