#include "pdf/syntax/ByteSearch.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pdf {
namespace {

// FindLastBytes looks at this many starting places per forward search.
constexpr size_t kBackwardBlock = size_t{1} << 16;
// KeywordCursor searches ahead of what it is asked by a block that starts
// at the smaller size and doubles while the walk keeps to what was searched,
// so that a walk that jumps (over stream data) wastes little.
constexpr size_t kSmallestAhead = size_t{1} << 12;
constexpr size_t kLargestAhead = size_t{1} << 20;

#if defined(__SSE2__)
// Needles up to this long are found by comparing their first and last bytes
// at sixteen places at once; each candidate costs one comparison of the
// needle, so the work stays linear in the text for such short needles.
constexpr size_t kLongestFilteredNeedle = 32;

// The needle's inner bytes at `at`, whose first and last bytes match: short
// needles mostly differ in their second byte, and a loop here costs less
// than a call.
bool InnerBytesMatch(const char* at, std::string_view needle)
{
    for (size_t i = 1; i + 1 < needle.size(); ++i)
        if (at[i] != needle[i])
            return false;
    return true;
}

size_t FilteredFind(std::string_view text, std::string_view needle)
{
    const size_t length = needle.size();
    const size_t places = text.size() - length + 1;   // text.size() >= length >= 2
    const __m128i first = _mm_set1_epi8(needle.front());
    const __m128i last = _mm_set1_epi8(needle.back());
    size_t at = 0;
    for (; at + 16 <= places; at += 16) {
        const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at + length - 1));
        auto candidates = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(heads, first), _mm_cmpeq_epi8(tails, last))));
        for (; candidates != 0; candidates &= candidates - 1) {
            const size_t place = at + static_cast<size_t>(__builtin_ctz(candidates));
            if (InnerBytesMatch(text.data() + place, needle))
                return place;
        }
    }
    // The last places, fewer than sixteen (all of them in a short text).
    for (; at < places; ++at)
        if (text[at] == needle.front() && text[at + length - 1] == needle.back() &&
            InnerBytesMatch(text.data() + at, needle))
            return at;
    return std::string_view::npos;
}
#endif

size_t FindFrom(std::string_view text, std::string_view needle)
{
    if (needle.size() == 1) {
        const void* at = std::memchr(text.data(), needle.front(), text.size());
        return at == nullptr ? std::string_view::npos : static_cast<size_t>(static_cast<const char*>(at) - text.data());
    }
#if defined(__SSE2__)
    if (needle.size() <= kLongestFilteredNeedle)
        return FilteredFind(text, needle);
#endif
    const void* at = ::memmem(text.data(), text.size(), needle.data(), needle.size());
    return at == nullptr ? std::string_view::npos : static_cast<size_t>(static_cast<const char*>(at) - text.data());
}

}  // namespace

size_t FindBytes(std::string_view text, std::string_view needle, size_t from)
{
    if (from > text.size())
        return std::string_view::npos;
    if (needle.empty())
        return from;
    if (text.size() - from < needle.size())
        return std::string_view::npos;
    const size_t at = FindFrom(text.substr(from), needle);
    return at == std::string_view::npos ? at : from + at;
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
        m_ahead = 0;
    }
    if (!m_found && m_at < to) {
        // Starting places [m_at, end) are searched; the bytes reach past
        // them by the keyword's length.
        const size_t ahead = std::max(m_ahead, kSmallestAhead);
        const size_t end = std::min(m_text.size(), std::max(to, m_at + ahead));
        m_ahead = std::min(ahead * 2, kLargestAhead);
        const size_t hit = FindBytes(m_text.substr(m_at, end - m_at + m_keyword.size() - 1), m_keyword);
        m_found = hit != std::string_view::npos;
        m_at = m_found ? m_at + hit : end;
    }
    // The first keyword that begins in the range and ends past it leaves no
    // room for a later one.
    return m_found && m_at + m_keyword.size() <= to ? m_at : to;
}

}  // namespace pdf
