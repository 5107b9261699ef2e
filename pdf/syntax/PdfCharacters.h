#pragma once
// The three kinds of byte the file syntax knows: white space (NUL among
// them), delimiters, and regular bytes, which make up names, numbers and
// keywords; the hex digits, and the digit runs of unsigned integers.
#include <string_view>

namespace pdf {

inline bool IsPdfWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
}

inline bool IsPdfDelimiter(char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '/' || c == '%';
}

inline bool IsPdfRegular(char c)
{
    return !IsPdfWhite(c) && !IsPdfDelimiter(c);
}

// A digit of hex strings and of "#" escapes in names.
inline bool IsPdfHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

inline bool IsPdfDigit(char c)
{
    return c >= '0' && c <= '9';
}

// One or more decimal digits and nothing else: an object number, a
// generation, an unsigned integer.
inline bool IsPdfDigits(std::string_view word)
{
    if (word.empty())
        return false;
    for (char c : word)
        if (!IsPdfDigit(c))
            return false;
    return true;
}

}  // namespace pdf
