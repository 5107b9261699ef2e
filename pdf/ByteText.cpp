/*
 * Small helpers for reading and patching raw bytes held in memory, which report bad input through
 * their result.
 */
#include "pdf/ByteText.h"

#include <cstring>
#include <limits>

namespace pdf {

bool IsBlankByte(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int32_t LeadingNumber(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && IsBlankByte(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    constexpr int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    // Once the value reaches 2147483648, further digits are skipped, so a long run cannot overflow
    // int64_t; "99999999999" stops growing at 9999999999 and comes back as 2147483647.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (value < limit)
            value = value * 10 + (text[i] - '0');
    if (negative)
        return static_cast<int32_t>(value >= limit ? std::numeric_limits<int32_t>::min() : -value);
    return static_cast<int32_t>(value >= limit ? std::numeric_limits<int32_t>::max() : value);
}

std::string_view CutAtNul(std::string_view bytes)
{
    if (bytes.empty())
        return bytes;  // memchr may not be given the null pointer of an empty view
    const void* nul = std::memchr(bytes.data(), '\0', bytes.size());
    if (nul == nullptr)
        return bytes;
    return bytes.substr(0, static_cast<size_t>(static_cast<const char*>(nul) - bytes.data()));
}

bool FoundPastStart(std::string_view text, std::string_view needle)
{
    // The first occurrence decides: "ab" in "abab" is found at 0 and gives false, although it
    // occurs again at 2.
    const size_t at = text.find(needle);
    return at != std::string_view::npos && at > 0;
}

bool Contains(std::string_view text, std::string_view needle)
{
    return text.find(needle) != std::string_view::npos;
}

std::string_view SafeSub(std::string_view text, size_t from, size_t count)
{
    // substr throws when the start lies beyond the end, so such a start gives an empty view.
    if (from >= text.size())
        return {};
    return text.substr(from, count);
}

bool RewriteInPlace(char* at, size_t space, std::string_view entry)
{
    // Trailing spaces may be dropped to make the entry fit: "12  " fits in 3 bytes as "12 ". A
    // false result leaves the target untouched.
    size_t meaningful = entry.size();
    while (meaningful > 0 && entry[meaningful - 1] == ' ')
        --meaningful;
    if (meaningful > space)
        return false;
    for (size_t i = 0; i < space; ++i)
        at[i] = i < entry.size() ? entry[i] : ' ';
    return true;
}

}  // namespace pdf
