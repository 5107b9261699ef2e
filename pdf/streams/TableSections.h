#pragma once
// The subsections of a cross-reference table. A table lists every number
// from 0 up to the highest object, missing ones as free entries, unless the
// missing numbers outnumber what it lists: then the longest runs of them are
// left out, each starting a new subsection, so that a stray large number
// costs a few lines instead of millions of free entries.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <numeric>
#include <vector>

namespace pdf {

// The free entries a table may list: as many as the numbers it lists, and at
// least this many. Ordinary files, even ones whose page-tree nodes all were
// dropped, miss fewer numbers than they keep and keep their one subsection;
// a table never grows past twice its objects plus 20 kB.
inline constexpr int64_t kFreeEntriesAlwaysListed = 1000;

struct TableSection {
    int64_t first = 0;
    int64_t count = 0;
    bool Holds(int64_t number) const { return number >= first && number - first < count; }
};

// The sections over `numbers` (ascending, distinct, all above 0), starting
// at 0 and reaching up to `last` (at least the highest number) unless the
// run of missing numbers before it is left out.
std::vector<TableSection> TableSections(const std::vector<int32_t>& numbers, int32_t last);
// The same over the `count` numbers a walk visits (in the same order each
// time it is called), so that a table of millions needs no copy of them.
using NumberWalk = std::function<void(const std::function<void(int64_t)>&)>;
std::vector<TableSection> TableSections(const NumberWalk& numbers, size_t count, int32_t last);

// The entries the sections list, 20 bytes each in the table.
inline int64_t ListedEntries(const std::vector<TableSection>& sections)
{
    return std::accumulate(sections.begin(), sections.end(), int64_t{0},
                           [](int64_t sum, const TableSection& section) { return sum + section.count; });
}

}  // namespace pdf
