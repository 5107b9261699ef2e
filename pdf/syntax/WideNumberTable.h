#pragma once
// A 64-bit value for each object number at 4 bytes a number while the
// values' high halves are 0 (offsets in a file under 4 GiB, generation 0):
// each block of 512 numbers holds its low halves, made as first written,
// and its high halves only once one of them is not 0. A low half of all
// ones marks an absent number, so the few values that have one (at most
// one offset per 4 GiB) are held whole aside, as are the numbers outside
// 1..8 388 607 a caller may set. Iteration runs in ascending number order.
#include "pdf/syntax/ObjectNumberRange.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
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
        if (!IsObjectNumber(number) || (low == kLowAbsent && value != m_absent)) [[unlikely]] {
            SetAside(number, value);
            return;
        }
        if (!m_aside.empty())
            m_aside.erase(number);
        if (value == m_absent) {
            Clear(number);
            return;
        }
        Block& block = BlockOf(number);
        const size_t at = static_cast<size_t>(number) & kBlockMask;
        m_count += block.low[at] == kLowAbsent ? 1 : 0;
        block.low[at] = low;
        const auto high = static_cast<uint32_t>(value >> 32);
        if (high != 0 && !block.high)
            block.high = std::make_unique<uint32_t[]>(kBlockSize);   // zeros
        if (block.high)
            block.high[at] = high;
    }

    T Get(int32_t number) const
    {
        if (IsObjectNumber(number)) [[likely]] {
            const auto index = static_cast<size_t>(number) >> kBlockBits;
            if (index < m_blocks.size() && m_blocks[index].low) {
                const Block& block = m_blocks[index];
                const size_t at = static_cast<size_t>(number) & kBlockMask;
                if (block.low[at] != kLowAbsent)
                    return static_cast<T>(Whole(block, at));
            }
        }
        return m_aside.empty() ? static_cast<T>(m_absent) : Aside(number);
    }

    bool Contains(int32_t number) const { return Get(number) != static_cast<T>(m_absent); }
    size_t Count() const { return m_count + m_aside.size(); }

    void Clear()
    {
        m_blocks.clear();
        m_aside.clear();
        m_count = 0;
    }

    // `visit(number, value)` for every number that holds a value, ascending.
    template <typename Visit>
    void ForEach(Visit&& visit) const
    {
        std::vector<std::pair<int32_t, uint64_t>> aside(m_aside.begin(), m_aside.end());
        std::sort(aside.begin(), aside.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        auto next = aside.begin();
        for (size_t index = 0; index < m_blocks.size(); ++index) {
            const Block& block = m_blocks[index];
            if (!block.low)
                continue;
            for (size_t at = 0; at < kBlockSize; ++at) {
                if (block.low[at] == kLowAbsent)
                    continue;
                const auto number = static_cast<int32_t>((index << kBlockBits) | at);
                for (; next != aside.end() && next->first < number; ++next)
                    visit(next->first, static_cast<T>(next->second));
                visit(number, static_cast<T>(Whole(block, at)));
            }
        }
        for (; next != aside.end(); ++next)
            visit(next->first, static_cast<T>(next->second));
    }

private:
    static constexpr uint32_t kLowAbsent = UINT32_MAX;
    static constexpr int kBlockBits = 9;
    static constexpr size_t kBlockSize = size_t{1} << kBlockBits;
    static constexpr size_t kBlockMask = kBlockSize - 1;

    struct Block {
        std::unique_ptr<uint32_t[]> low;
        std::unique_ptr<uint32_t[]> high;   // null while every high half is 0
    };

    static uint64_t Whole(const Block& block, size_t at)
    {
        return (block.high ? uint64_t{block.high[at]} << 32 : 0) | block.low[at];
    }

    Block& BlockOf(int32_t number)
    {
        const auto index = static_cast<size_t>(number) >> kBlockBits;
        if (index >= m_blocks.size())
            m_blocks.resize(index + 1);
        Block& block = m_blocks[index];
        if (!block.low) {
            block.low = std::make_unique<uint32_t[]>(kBlockSize);
            std::fill_n(block.low.get(), kBlockSize, kLowAbsent);
        }
        return block;
    }

    void Clear(int32_t number)
    {
        const auto index = static_cast<size_t>(number) >> kBlockBits;
        if (index >= m_blocks.size() || !m_blocks[index].low)
            return;
        Block& block = m_blocks[index];
        const size_t at = static_cast<size_t>(number) & kBlockMask;
        m_count -= block.low[at] == kLowAbsent ? 0 : 1;
        block.low[at] = kLowAbsent;
        if (block.high)
            block.high[at] = 0;
    }

    // Out of line: the common sets and gets stay small.
    [[gnu::noinline]] void SetAside(int32_t number, uint64_t value)
    {
        if (IsObjectNumber(number))
            Clear(number);
        if (value == m_absent)
            m_aside.erase(number);
        else
            m_aside.insert_or_assign(number, value);
    }

    [[gnu::noinline]] T Aside(int32_t number) const
    {
        const auto found = m_aside.find(number);
        return static_cast<T>(found == m_aside.end() ? m_absent : found->second);
    }

    std::vector<Block> m_blocks;
    std::unordered_map<int32_t, uint64_t> m_aside;
    uint64_t m_absent;
    size_t m_count = 0;
};

}  // namespace pdf
