#include "pdf/syntax/ByteText.h"

#include "pdf/syntax/ByteSearch.h"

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

std::string_view CutAtNulOutsideStrings(std::string_view bytes)
{
    // Without a NUL every way below keeps all the bytes; one fast search
    // spares most objects the walk.
    if (bytes.empty() || std::memchr(bytes.data(), '\0', bytes.size()) == nullptr)
        return bytes;
    int depth = 0;   // nesting of "(" in a literal string
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (depth > 0) {
            if (c == '\\')
                ++i;   // the escaped byte is the string's own
            else if (c == '(')
                ++depth;
            else if (c == ')')
                --depth;
        } else if (c == '\0') {
            return bytes.substr(0, i);
        } else if (c == '(') {
            depth = 1;
        } else if (c == '%') {
            // A comment may hold an unbalanced parenthesis: it runs to the line end.
            while (i + 1 < bytes.size() && bytes[i + 1] != '\r' && bytes[i + 1] != '\n' && bytes[i + 1] != '\0')
                ++i;
        } else if (c == 's' && bytes.compare(i, 6, "stream") == 0) {   // the first byte spares most compares
            return bytes.substr(0, i + CutAtNul(bytes.substr(i)).size());
        }
    }
    // A string that never closes reads like binary bytes: the first NUL ends it.
    return depth > 0 ? CutAtNul(bytes) : bytes;
}

bool FoundPastStart(std::string_view text, std::string_view needle)
{
    const size_t at = FindBytes(text, needle);
    return at != std::string_view::npos && at > 0;
}

bool Contains(std::string_view text, std::string_view needle)
{
    return FindBytes(text, needle) != std::string_view::npos;
}

bool ContainsAnySlashed(std::string_view text, std::initializer_list<std::string_view> keys)
{
    for (size_t at = text.find('/'); at != std::string_view::npos; at = text.find('/', at + 1)) {
        const std::string_view rest = text.substr(at);
        // Most names differ from every key in their first letter: no call then.
        for (const std::string_view key : keys)
            if (rest.size() >= key.size() && (key.size() < 2 || rest[1] == key[1]) && rest.starts_with(key))
                return true;
    }
    return false;
}

std::string_view SafeSub(std::string_view text, size_t from, size_t count)
{
    if (from >= text.size())
        return {};
    return text.substr(from, count);
}

std::string LineFeedsRestored(std::string_view bytes)
{
    std::string restored;
    restored.reserve(bytes.size());
    // The bytes between two such CRs go across whole.
    size_t from = 0;
    for (size_t cr = FindBytes(bytes, "\r\n"); cr != std::string_view::npos; cr = FindBytes(bytes, "\r\n", cr + 2)) {
        restored.append(bytes.substr(from, cr - from));
        from = cr + 1;
    }
    restored.append(bytes.substr(from));
    return restored;
}

bool RewriteInPlace(char* at, size_t space, std::string_view entry)
{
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
