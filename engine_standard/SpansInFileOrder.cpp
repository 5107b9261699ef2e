/*
 * Edits the span list in two steps: entries to go are first marked through their length, then
 * erased together in one pass. Positions therefore stay valid while marking runs, and the
 * survivors keep their ascending ordinals, which the binary search behind lookups and removal
 * relies on.
 */
#include "engine_standard/SpansInFileOrder.h"

#include <algorithm>

namespace standard {

void SpansInFileOrder::KeepOneDefinitionInFirstPlace(int32_t trailerNumber,
                                                     const std::unordered_map<int32_t, uint32_t>& chosen)
{
    // Positions sorted by number, and by position within a number: each run
    // goes from the first definition in the file to the last.
    std::vector<uint32_t> byNumber(m_entries.size());
    for (uint32_t i = 0; i < byNumber.size(); ++i)
        byNumber[i] = i;
    std::sort(byNumber.begin(), byNumber.end(), [this](uint32_t a, uint32_t b) {
        const int32_t na = m_entries[a].span.number;
        const int32_t nb = m_entries[b].span.number;
        // std::sort isn't stable, so the position breaks ties; without it the end of a run need
        // not be the last definition.
        return na != nb ? na < nb : a < b;
    });
    for (size_t first = 0; first < byNumber.size();) {
        size_t end = first + 1;
        while (end < byNumber.size() && m_entries[byNumber[end]].span.number == m_entries[byNumber[first]].span.number)
            ++end;
        const int32_t number = m_entries[byNumber[first]].span.number;
        size_t kept = end - 1;
        if (const auto offset = chosen.find(number); offset != chosen.end())
            for (size_t i = first; i < end; ++i)
                if (m_entries[byNumber[i]].span.offset == offset->second)
                    kept = i;
        // Must precede the marking below, which would overwrite the length being copied. The
        // ordinal stays: with number 5 at positions 0 and 2 and nothing chosen, position 0 takes
        // the span of position 2, which is then dropped.
        if (number != trailerNumber)
            m_entries[byNumber[first]].span = m_entries[byNumber[kept]].span;
        for (size_t later = first + 1; later < end; ++later)
            Mark(byNumber[later]);
        first = end;
    }
    DropMarked();
}

void SpansInFileOrder::Remove(const std::vector<uint32_t>& ordinals, const std::atomic<int32_t>& running)
{
    for (const uint32_t ordinal : ordinals) {
        if (running.load(std::memory_order_relaxed) == 0)
            break;
        // A repeated ordinal just marks the same entry again, since nothing is erased yet.
        if (const auto found = At(ordinal); found != m_entries.end())
            Mark(static_cast<size_t>(found - m_entries.begin()));
    }
    DropMarked();
}

const ObjectSpan* SpansInFileOrder::Find(uint32_t ordinal) const
{
    const auto found = At(ordinal);
    return found != m_entries.end() ? &found->span : nullptr;
}

// The pointer leads into the vector, so appending or removing can invalidate it.
ObjectSpan* SpansInFileOrder::Find(uint32_t ordinal)
{
    const auto found = At(ordinal);
    return found != m_entries.end() ? &m_entries[static_cast<size_t>(found - m_entries.begin())].span : nullptr;
}

std::vector<SpansInFileOrder::Entry>::const_iterator SpansInFileOrder::At(uint32_t ordinal) const
{
    const auto found = std::lower_bound(m_entries.begin(), m_entries.end(), ordinal,
                                        [](const Entry& entry, uint32_t key) { return entry.ordinal < key; });
    // The search may land on a neighbour: among ordinals 2, 5 and 9, asking for 6 reaches 9.
    return found != m_entries.end() && found->ordinal == ordinal ? found : m_entries.end();
}

void SpansInFileOrder::DropMarked()
{
    std::erase_if(m_entries, [](const Entry& entry) { return entry.span.length == kRemoved; });
}

}  // namespace standard
