#pragma once
// A 64-bit value for each object number at 4 bytes a number while the
// values' high halves are 0 (offsets in a file under 4 GiB, generation 0):
// the low halves in one table, the high halves in a second that makes a
// block only where one is not 0. A low half of all ones marks an absent
// number, so the few values that have one (at most one offset per 4 GiB)
// are held whole aside. Iteration runs in ascending number order.
#include "pdf/syntax/NumberTable.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pdf {

// `T` is a 64-bit integer: offsets, or places packing more.
template <typename T>
class WideNumberTable {
    static_assert(sizeof(T) == 8);

public:
    // `absent` is what a number never set holds; setting it clears the number.
    explicit WideNumberTable(T absent) : m_absent(static_cast<uint64_t>(absent)) {}

    void Set(int32_t number, T given)
    {
        const auto value = static_cast<uint64_t>(given);
        const auto low = static_cast<uint32_t>(value);
        // The common case, a narrow value while no wide one is held.
        if ((value >> 32) == 0 && low != kLowAbsent && value != m_absent && m_high.Empty() && m_aside.empty())
            [[likely]] {
            m_low.Set(number, low);
            return;
        }
        const bool aside = value != m_absent && low == kLowAbsent;
        if (aside)
            m_aside.insert_or_assign(number, value);
        else if (!m_aside.empty())
            m_aside.erase(number);
        const bool held = value != m_absent && !aside;
        m_low.Set(number, held ? low : kLowAbsent);
        // Clearing a high half that no value has is nothing to do.
        const uint32_t high = held ? static_cast<uint32_t>(value >> 32) : 0;
        if (high != 0 || !m_high.Empty())
            m_high.Set(number, high);
    }

    T Get(int32_t number) const
    {
        const uint32_t low = m_low.Get(number);
        if (low != kLowAbsent) [[likely]]
            return static_cast<T>((uint64_t{High(number)} << 32) | low);
        return m_aside.empty() ? static_cast<T>(m_absent) : Aside(number);
    }

    bool Contains(int32_t number) const { return Get(number) != static_cast<T>(m_absent); }
    size_t Count() const { return m_low.Count() + m_aside.size(); }

    void Clear()
    {
        m_low.Clear();
        m_high.Clear();
        m_aside.clear();
    }

    // `visit(number, value)` for every number that holds a value, ascending.
    template <typename Visit>
    void ForEach(Visit&& visit) const
    {
        if (m_high.Empty() && m_aside.empty()) {
            m_low.ForEach([&visit](int32_t number, uint32_t low) { visit(number, static_cast<T>(low)); });
            return;
        }
        std::vector<std::pair<int32_t, uint64_t>> aside(m_aside.begin(), m_aside.end());
        std::sort(aside.begin(), aside.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        auto next = aside.begin();
        m_low.ForEach([this, &visit, &aside, &next](int32_t number, uint32_t low) {
            for (; next != aside.end() && next->first < number; ++next)
                visit(next->first, static_cast<T>(next->second));
            visit(number, static_cast<T>((uint64_t{High(number)} << 32) | low));
        });
        for (; next != aside.end(); ++next)
            visit(next->first, static_cast<T>(next->second));
    }

private:
    static constexpr uint32_t kLowAbsent = UINT32_MAX;

    uint32_t High(int32_t number) const { return m_high.Empty() ? 0 : m_high.Get(number); }
    // Out of line: the lookups of the common values stay small.
    [[gnu::noinline]] T Aside(int32_t number) const
    {
        const auto found = m_aside.find(number);
        return static_cast<T>(found == m_aside.end() ? m_absent : found->second);
    }

    NumberTable<uint32_t> m_low{kLowAbsent};
    NumberTable<uint32_t> m_high{0};
    std::unordered_map<int32_t, uint64_t> m_aside;
    uint64_t m_absent;
};

}  // namespace pdf
