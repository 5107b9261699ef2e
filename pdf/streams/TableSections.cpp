#include "pdf/streams/TableSections.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace pdf {
namespace {

// Runs of missing numbers this long or longer are left out: the longest go
// first, until the free entries left fit the budget.
int64_t ShortestLeftOutRun(const NumberWalk& numbers, size_t count, int64_t last)
{
    std::vector<int64_t> runs;
    int64_t missing = 0;
    int64_t previous = 0;
    numbers([&](int64_t number) {
        if (number - previous > 1)
            runs.push_back(number - previous - 1);
        previous = number;
    });
    if (last > previous)
        runs.push_back(last - previous);
    for (const int64_t run : runs)
        missing += run;
    const int64_t budget = std::max<int64_t>(kFreeEntriesAlwaysListed, static_cast<int64_t>(count));
    int64_t shortest = std::numeric_limits<int64_t>::max();
    std::sort(runs.begin(), runs.end(), std::greater<>());
    for (size_t i = 0; i < runs.size() && missing > budget; ++i) {
        missing -= runs[i];
        shortest = runs[i];
    }
    return shortest;
}

}  // namespace

std::vector<TableSection> TableSections(const std::vector<int32_t>& numbers, int32_t last)
{
    const NumberWalk walk = [&numbers](const std::function<void(int64_t)>& visit) {
        for (const int32_t number : numbers)
            visit(number);
    };
    return TableSections(walk, numbers.size(), last);
}

std::vector<TableSection> TableSections(const NumberWalk& numbers, size_t count, int32_t last)
{
    const int64_t leftOut = ShortestLeftOutRun(numbers, count, last);
    std::vector<TableSection> sections;
    int64_t first = 0;
    int64_t previous = 0;
    numbers([&](int64_t number) {
        if (number - previous - 1 >= leftOut) {
            sections.push_back({first, previous - first + 1});
            first = number;
        }
        previous = number;
    });
    if (last > previous && last - previous < leftOut)
        previous = last;
    sections.push_back({first, previous - first + 1});
    return sections;
}

}  // namespace pdf
