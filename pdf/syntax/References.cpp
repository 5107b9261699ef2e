#include "pdf/syntax/References.h"

#include "pdf/syntax/ObjectNumberRange.h"
#include "pdf/syntax/PdfCharacters.h"
#include "pdf/streams/StreamBodies.h"
#include "runstate/RecoveryJob.h"

#include <algorithm>

namespace {

// Steps back over white space from `at` (one past the last byte looked at);
// false when there is none.
bool BackOverWhite(std::string_view text, size_t& at)
{
    const size_t from = at;
    while (at > 0 && pdf::IsPdfWhite(text[at - 1]))
        --at;
    return at != from;
}

// Steps back over the digits before `at`; false when there are none or the
// run does not start at a delimiter.
bool BackOverDigits(std::string_view text, size_t& at)
{
    const size_t from = at;
    while (at > 0 && pdf::IsPdfDigit(text[at - 1]))
        --at;
    return at != from && (at == 0 || !pdf::IsPdfRegular(text[at - 1]));
}

int64_t DigitsValue(std::string_view digits)
{
    int64_t value = 0;
    for (const char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

// The number of the reference whose "R" stands at `r`, or 0; its generation
// in `generation`.
int64_t ReferenceAt(std::string_view text, size_t r, int64_t& generation)
{
    if (r + 1 < text.size() && pdf::IsPdfRegular(text[r + 1]))
        return 0;
    size_t at = r;
    if (!BackOverWhite(text, at))
        return 0;
    const size_t generationEnd = at;
    if (!BackOverDigits(text, at))
        return 0;
    // A generation past five digits is none a header can have.
    generation = generationEnd - at > 5 ? -1 : DigitsValue(text.substr(at, generationEnd - at));
    if (!BackOverWhite(text, at))
        return 0;
    const size_t numberEnd = at;
    if (!BackOverDigits(text, at) || numberEnd - at > 9)
        return 0;
    return DigitsValue(text.substr(at, numberEnd - at));
}

int64_t ReferenceAt(std::string_view text, size_t r)
{
    int64_t generation = 0;
    return ReferenceAt(text, r, generation);
}

}  // namespace

namespace pdf {

int32_t HighestReferencedNumber(std::string_view text)
{
    text = TextBeforeStreamData(text);
    int64_t highest = 0;
    for (size_t r = text.find('R'); r != std::string_view::npos && IsProcessRunning(); r = text.find('R', r + 1)) {
        const int64_t number = ReferenceAt(text, r);
        if (LeavesNewNumberRoom(number))
            highest = std::max(highest, number);
    }
    return static_cast<int32_t>(highest);
}

std::vector<int32_t> ReferencedNumbers(std::string_view value)
{
    std::vector<int32_t> numbers;
    for (size_t r = value.find('R'); r != std::string_view::npos && IsProcessRunning(); r = value.find('R', r + 1))
        if (const int64_t number = ReferenceAt(value, r); IsObjectNumber(number))
            numbers.push_back(static_cast<int32_t>(number));
    return numbers;
}

void ForEachReference(std::string_view text, const std::function<void(int32_t number, int32_t generation)>& visit)
{
    text = TextBeforeStreamData(text);
    for (size_t r = text.find('R'); r != std::string_view::npos && IsProcessRunning(); r = text.find('R', r + 1)) {
        int64_t generation = 0;
        if (const int64_t number = ReferenceAt(text, r, generation); IsObjectNumber(number) && generation >= 0 && generation <= 65535)
            visit(static_cast<int32_t>(number), static_cast<int32_t>(generation));
    }
}

}  // namespace pdf
