#pragma once
// A pass through the mapped source in file order that gives back the pages
// behind it a few megabytes at a time. A source of many small objects is
// read whole by several passes, and its pages all held beside the tables
// made of it took a repair's peak past twice the source.
#include "pdf/source/SourceBytes.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace pdf {

class PassedPages {
public:
    explicit PassedPages(SourceBytes& source) : m_source(source) {}

    // A view within the source passes its start; others nothing.
    void Passed(std::string_view text)
    {
        if (m_source.Covers(text))
            Passed(static_cast<uint64_t>(text.data() - m_source.data()));
    }
    // The pass is done with every byte before `offset`; an offset behind
    // the last one starts the next pass there.
    void Passed(uint64_t offset)
    {
        m_released = std::min(m_released, offset);
        if (offset < m_released + kStep)
            return;
        m_source.ReleasePages(static_cast<size_t>(m_released), static_cast<size_t>(offset));
        m_released = offset;
    }

private:
    static constexpr uint64_t kStep = uint64_t{2} << 20;
    SourceBytes& m_source;
    uint64_t m_released = 0;
};

}  // namespace pdf
