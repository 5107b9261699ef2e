#include "pdf/ByteSearch.h"

#include <algorithm>
#include <cstring>

namespace pdf {
namespace {

// FindLastBytes looks at this many starting places per forward search.
constexpr size_t kBackwardBlock = size_t{1} << 16;
// KeywordCursor searches this far ahead of what it is asked.
constexpr size_t kAheadBlock = size_t{1} << 20;

}  // namespace

size_t FindBytes(std::string_view text, std::string_view needle, size_t from)
{
    if (from > text.size())
        return std::string_view::npos;
    if (needle.empty())
        return from;
    if (text.size() - from < needle.size())
        return std::string_view::npos;
    const void* at = ::memmem(text.data() + from, text.size() - from, needle.data(), needle.size());
    return at == nullptr ? std::string_view::npos : static_cast<size_t>(static_cast<const char*>(at) - text.data());
}

size_t FindLastBytes(std::string_view text, std::string_view needle, size_t before)
{
    if (needle.size() > text.size())
        return std::string_view::npos;
    const size_t lastStart = std::min(before, text.size() - needle.size());
    if (needle.empty())
        return lastStart;
    // Starting places [blockBegin, blockEnd) are searched together, latest
    // block first; the block's bytes reach past it by the needle's length.
    for (size_t blockEnd = lastStart + 1; blockEnd > 0;) {
        const size_t blockBegin = blockEnd > kBackwardBlock ? blockEnd - kBackwardBlock : 0;
        const std::string_view block = text.substr(blockBegin, blockEnd - blockBegin + needle.size() - 1);
        size_t last = std::string_view::npos;
        for (size_t at = FindBytes(block, needle); at != std::string_view::npos; at = FindBytes(block, needle, at + 1))
            last = at;
        if (last != std::string_view::npos)
            return blockBegin + last;
        blockEnd = blockBegin;
    }
    return std::string_view::npos;
}

size_t LineEnds::Next(size_t from, size_t to)
{
    to = std::min(to, m_text.size());
    if (from >= to)
        return to;
    const size_t cr = NextOf('\r', m_cr, from, to);
    return std::min(cr, NextOf('\n', m_lf, from, cr));
}

size_t LineEnds::NextOf(char byte, Seen& seen, size_t from, size_t to) const
{
    if (from < seen.from || from > seen.at) {
        seen = {from, from, false};
    }
    if (seen.found || seen.at >= to)
        return std::min(seen.at, to);
    // Only what lies past the bytes already known to hold none is searched.
    const void* at = std::memchr(m_text.data() + seen.at, byte, to - seen.at);
    seen.found = at != nullptr;
    seen.at = seen.found ? static_cast<size_t>(static_cast<const char*>(at) - m_text.data()) : to;
    return seen.at;
}

size_t KeywordCursor::Next(size_t from, size_t to)
{
    to = std::min(to, m_text.size());
    if (from >= to)
        return to;
    if (from < m_from || from > m_at) {
        m_from = from;
        m_at = from;
        m_found = false;
    }
    if (!m_found && m_at < to) {
        // Starting places [m_at, end) are searched; the bytes reach past
        // them by the keyword's length.
        const size_t end = std::min(m_text.size(), std::max(to, m_at + kAheadBlock));
        const size_t hit = FindBytes(m_text.substr(m_at, end - m_at + m_keyword.size() - 1), m_keyword);
        m_found = hit != std::string_view::npos;
        m_at = m_found ? m_at + hit : end;
    }
    // The first keyword that begins in the range and ends past it leaves no
    // room for a later one.
    return m_found && m_at + m_keyword.size() <= to ? m_at : to;
}

}  // namespace pdf
