#pragma once
// Object numbers as the engine reads and writes them.
//
// The leading number of a text: white space skipped, an optional sign, then
// decimal digits; 0 when no digit follows; values beyond 32 bits give the
// nearest limit. Object numbers are read this way everywhere in the engine.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>

inline int32_t LeadingNumber(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    constexpr int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(limit, value * 10 + (text[i] - '0'));
    if (negative)
        return static_cast<int32_t>(-value);
    return static_cast<int32_t>(std::min(value, limit - 1));
}

// The largest object number a PDF reader accepts. A rebuild whose table
// would pass it (a garbled header such as "2147483647 0 obj") is refused
// rather than writing millions of placeholders or wrapping the new
// catalog's number past the 32-bit range.
inline constexpr int32_t kHighestObjectNumber = 8388607;
