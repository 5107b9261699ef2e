/*
 * Reads object headers by scanning bytes, in two directions. One scan starts at a keyword and
 * walks backwards through its line, giving npos on refusal; the other walks forwards from the
 * start of an object's text and falls back to 0. Both hold a generation to the same digit count
 * and highest value.
 */
#include "pdf/syntax/ObjectHeaders.h"

#include "pdf/syntax/ByteText.h"
#include "pdf/syntax/PdfCharacters.h"

namespace pdf {
namespace {

constexpr size_t kGenerationDigits = 5;
constexpr int32_t kHighestGeneration = 65535;

}  // namespace

size_t HeaderGapAt(std::string_view line, size_t keyword)
{
    if (keyword >= line.size() || line.compare(keyword, kHeaderKeyword.size(), kHeaderKeyword) != 0)
        return std::string_view::npos;
    size_t digits = keyword;
    int32_t generation = 0;
    int32_t scale = 1;
    // Digits arrive lowest first, so "12" adds 2, then 1 * 10. Five digits reach 99999 at most,
    // which fits int32_t.
    while (digits > 0 && pdf::IsPdfDigit(line[digits - 1]) && keyword - digits < kGenerationDigits) {
        --digits;
        generation += (line[digits] - '0') * scale;
        scale *= 10;
    }
    // In "1 123456 obj" the scan stops after five digits with "1" before them, not a blank, so the
    // line is refused.
    if (digits == keyword || digits == 0 || line[digits - 1] != ' ' ||
        generation > kHighestGeneration)
        return std::string_view::npos;
    // "% 2 0 obj": a line of percent signs and blanks before the number.
    size_t before = digits - 1;
    while (before > 0 && IsBlankByte(line[before - 1]))
        --before;
    while (before > 0 && pdf::IsPdfDigit(line[before - 1]))
        --before;
    const std::string_view lead = line.substr(0, before);
    // Any other byte in the lead, as in "%x 2 0 obj", keeps the header.
    if (lead.find('%') != std::string_view::npos && lead.find_first_not_of("% \t") == std::string_view::npos)
        return std::string_view::npos;
    return digits - 1;
}

int32_t HeaderGeneration(std::string_view objectText)
{
    size_t at = 0;
    while (at < objectText.size() && IsBlankByte(objectText[at]))
        ++at;
    while (at < objectText.size() && pdf::IsPdfDigit(objectText[at]))
        ++at;
    const size_t gap = at;
    while (at < objectText.size() && IsBlankByte(objectText[at]))
        ++at;
    if (at == gap)
        return 0;
    const size_t digits = at;
    int64_t generation = 0;
    while (at < objectText.size() && pdf::IsPdfDigit(objectText[at]) && at - digits < kGenerationDigits)
        generation = generation * 10 + (objectText[at++] - '0');
    const size_t end = at;
    while (at < objectText.size() && IsBlankByte(objectText[at]))
        ++at;
    // A sixth digit leaves no blank after the fifth, so at == end.
    if (end == digits || at == end || objectText.compare(at, 3, "obj") != 0 || generation > kHighestGeneration)
        return 0;
    return static_cast<int32_t>(generation);
}

}  // namespace pdf
