#include "pdf/streams/TableSections.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace pdf {

void TableSectionPlan::EndCount(int64_t last)
{
    // Runs of missing numbers this long or longer are left out: the longest
    // go first, until the free entries left fit the budget.
    if (last > m_previous)
        m_runs.push_back(last - m_previous);
    int64_t missing = 0;
    for (const int64_t run : m_runs)
        missing += run;
    const int64_t budget = std::max<int64_t>(kFreeEntriesAlwaysListed, m_count);
    std::sort(m_runs.begin(), m_runs.end(), std::greater<>());
    for (size_t i = 0; i < m_runs.size() && missing > budget; ++i) {
        missing -= m_runs[i];
        m_leftOut = m_runs[i];
    }
    m_runs = {};
    m_last = last;
    m_previous = 0;
}

std::vector<TableSection> TableSectionPlan::Finish()
{
    if (m_last > m_previous && m_last - m_previous < m_leftOut)
        m_previous = m_last;
    m_sections.push_back({m_first, m_previous - m_first + 1});
    return std::move(m_sections);
}

std::vector<TableSection> TableSections(const std::vector<int32_t>& numbers, int32_t last)
{
    TableSectionPlan plan;
    for (const int32_t number : numbers)
        plan.Count(number);
    plan.EndCount(last);
    for (const int32_t number : numbers)
        plan.Place(number);
    return plan.Finish();
}

}  // namespace pdf
