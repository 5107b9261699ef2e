#pragma once
// A value for each object number, for tables that may name every object of
// a file of millions: a hash table costs 30 to 40 bytes a number, this one
// the value's size for each number in a block of numbers that holds any
// (blocks of 512, made as first written). The few numbers outside
// 1..8 388 607 that a caller may set (0, a number past the range) go into a
// small hash table. Iteration runs in ascending number order.
#include "pdf/syntax/ObjectNumberRange.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace pdf {

template <typename T>
class NumberTable {
public:
    // `absent` is what a number never set holds; setting it clears the number.
    explicit NumberTable(T absent = T{}) : m_absent(absent) {}

    void Set(int32_t number, T value)
    {
        if (!IsObjectNumber(number)) {
            SetOutside(number, value);
            return;
        }
        const auto block = static_cast<size_t>(number) >> kBlockBits;
        if (block >= m_blocks.size())
            m_blocks.resize(block + 1);
        if (!m_blocks[block]) {
            if (value == m_absent)
                return;
            m_blocks[block] = std::make_unique<T[]>(kBlockSize);
            std::fill_n(m_blocks[block].get(), kBlockSize, m_absent);
        }
        T& slot = m_blocks[block][static_cast<size_t>(number) & kBlockMask];
        m_count += (slot == m_absent ? 1 : 0) - (value == m_absent ? 1 : 0);
        slot = value;
    }

    T Get(int32_t number) const
    {
        if (!IsObjectNumber(number)) {
            const auto found = m_outside.find(number);
            return found == m_outside.end() ? m_absent : found->second;
        }
        const auto block = static_cast<size_t>(number) >> kBlockBits;
        if (block >= m_blocks.size() || !m_blocks[block])
            return m_absent;
        return m_blocks[block][static_cast<size_t>(number) & kBlockMask];
    }

    bool Contains(int32_t number) const { return !(Get(number) == m_absent); }
    // Numbers that hold a value.
    size_t Count() const { return m_count; }
    bool Empty() const { return m_count == 0; }

    void Clear()
    {
        m_blocks.clear();
        m_outside.clear();
        m_count = 0;
    }

    // `visit(number, value)` for every number that holds a value, ascending.
    template <typename Visit>
    void ForEach(Visit&& visit) const
    {
        std::vector<std::pair<int32_t, T>> outside(m_outside.begin(), m_outside.end());
        std::sort(outside.begin(), outside.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        auto next = outside.begin();
        for (; next != outside.end() && next->first < 1; ++next)
            visit(next->first, next->second);
        for (size_t block = 0; block < m_blocks.size(); ++block) {
            if (!m_blocks[block])
                continue;
            for (size_t i = 0; i < kBlockSize; ++i)
                if (!(m_blocks[block][i] == m_absent))
                    visit(static_cast<int32_t>((block << kBlockBits) | i), m_blocks[block][i]);
        }
        for (; next != outside.end(); ++next)
            visit(next->first, next->second);
    }

private:
    void SetOutside(int32_t number, T value)
    {
        const auto found = m_outside.find(number);
        if (found != m_outside.end()) {
            --m_count;
            m_outside.erase(found);
        }
        if (!(value == m_absent)) {
            ++m_count;
            m_outside.emplace(number, value);
        }
    }

    static constexpr int kBlockBits = 9;
    static constexpr size_t kBlockSize = size_t{1} << kBlockBits;
    static constexpr size_t kBlockMask = kBlockSize - 1;

    std::vector<std::unique_ptr<T[]>> m_blocks;
    std::unordered_map<int32_t, T> m_outside;
    T m_absent;
    size_t m_count = 0;
};

}  // namespace pdf
