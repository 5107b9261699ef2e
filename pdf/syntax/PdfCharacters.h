#pragma once
// The three kinds of byte the file syntax knows: white space (NUL among
// them), delimiters, and regular bytes, which make up names, numbers and
// keywords; the hex digits, and the digit runs of unsigned integers.
#include <array>
#include <cstdint>
#include <string_view>

namespace pdf {

namespace character_class {

enum : uint8_t { kWhite = 1, kDelimiter = 2, kHexDigit = 4 };

// One load per byte: every reader's inner loops ask these of each byte.
inline constexpr std::array<uint8_t, 256> kTable = [] {
    std::array<uint8_t, 256> table{};
    for (const unsigned char c : std::string_view(" \t\r\n\f", 5))
        table[c] |= kWhite;
    table[0] |= kWhite;
    for (const unsigned char c : std::string_view("()<>[]{}/%"))
        table[c] |= kDelimiter;
    for (const unsigned char c : std::string_view("0123456789abcdefABCDEF"))
        table[c] |= kHexDigit;
    return table;
}();

inline bool Has(char c, uint8_t kind)
{
    return (kTable[static_cast<unsigned char>(c)] & kind) != 0;
}

}  // namespace character_class

inline bool IsPdfWhite(char c)
{
    return character_class::Has(c, character_class::kWhite);
}

inline bool IsPdfDelimiter(char c)
{
    return character_class::Has(c, character_class::kDelimiter);
}

inline bool IsPdfRegular(char c)
{
    return !character_class::Has(c, character_class::kWhite | character_class::kDelimiter);
}

// A digit of hex strings and of "#" escapes in names.
inline bool IsPdfHexDigit(char c)
{
    return character_class::Has(c, character_class::kHexDigit);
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
