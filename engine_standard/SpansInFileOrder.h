#pragma once
// The objects and trailers a scan kept, in file order, each under its
// ordinal. A plain array: a file of many small objects holds hundreds of
// thousands of them, and a tree node per object cost more memory than the
// objects' own bytes.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

// One object or trailer found in the file.
struct ObjectSpan {
    int32_t number = 0;
    uint32_t offset = 0;
    int32_t length = 0;
    // How many of its bytes the searches look at, recorded once by the scan
    // (and again after an in-place rewrite); -1 where it was never recorded.
    int32_t searched = -1;
};

namespace standard {

class SpansInFileOrder {
public:
    struct Entry {
        uint32_t ordinal = 0;
        ObjectSpan span;
    };

    void Reserve(size_t count) { m_entries.reserve(count); }
    // Ordinals arrive in ascending order.
    void Append(uint32_t ordinal, const ObjectSpan& span) { m_entries.push_back({ordinal, span}); }
    // Of the spans sharing a number, one stays: the one at the offset
    // `chosen` gives for the number, else the last in the file (an appended
    // update's definition is the current one), in the place of the first, so
    // that objects and pages keep the order the file first gave them. One
    // sort and one pass in memory, done whole even after a stop, so that a
    // stopped pairing leaves no number twice. Of the trailers
    // (`trailerNumber`), the first stays.
    void KeepOneDefinitionInFirstPlace(int32_t trailerNumber, const std::unordered_map<int32_t, uint32_t>& chosen);
    // Removes the spans of these ordinals (in any order, absent ones
    // ignored). The flag is polled per ordinal; what was found before a stop
    // is removed.
    void Remove(const std::vector<uint32_t>& ordinals, const std::atomic<int32_t>& running);
    // The span of `ordinal`, or null.
    const ObjectSpan* Find(uint32_t ordinal) const;
    ObjectSpan* Find(uint32_t ordinal);

    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }
    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }

private:
    // The entry of `ordinal`, or end().
    std::vector<Entry>::const_iterator At(uint32_t ordinal) const;
    // Marks the entry at `index` for removal.
    void Mark(size_t index) { m_entries[index].span.length = kRemoved; }
    void DropMarked();

    static constexpr int32_t kRemoved = -1;
    std::vector<Entry> m_entries;
};

}  // namespace standard
