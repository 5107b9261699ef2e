#pragma once
// The subsections of a cross-reference table. A table lists every number
// from 0 up to the highest object, missing ones as free entries, unless the
// missing numbers outnumber what it lists: then the longest runs of them are
// left out, each starting a new subsection, so that a stray large number
// costs a few lines instead of millions of free entries.
#include <cstdint>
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

// The same in two walks over the numbers, so that a table of millions needs
// no copy of them: Count each, EndCount, Place each again, Finish.
class TableSectionPlan {
public:
    void Count(int64_t number)
    {
        if (number - m_previous > 1)
            m_runs.push_back(number - m_previous - 1);
        m_previous = number;
        ++m_count;
    }
    void EndCount(int64_t last);
    void Place(int64_t number)
    {
        if (number - m_previous - 1 >= m_leftOut) {
            m_sections.push_back({m_first, m_previous - m_first + 1});
            m_first = number;
        }
        m_previous = number;
    }
    std::vector<TableSection> Finish();

private:
    std::vector<int64_t> m_runs;   // of missing numbers, during the count
    int64_t m_count = 0;
    int64_t m_previous = 0;
    int64_t m_last = 0;
    int64_t m_leftOut = INT64_MAX;
    int64_t m_first = 0;
    std::vector<TableSection> m_sections;
};

// The entries the sections list, 20 bytes each in the table.
inline int64_t ListedEntries(const std::vector<TableSection>& sections)
{
    return std::accumulate(sections.begin(), sections.end(), int64_t{0},
                           [](int64_t sum, const TableSection& section) { return sum + section.count; });
}

}  // namespace pdf
