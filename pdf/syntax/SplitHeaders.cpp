#include "pdf/syntax/SplitHeaders.h"

#include "pdf/syntax/ByteText.h"
#include "pdf/syntax/ObjectNumberRange.h"
#include "pdf/syntax/PdfCharacters.h"
#include "pdf/syntax/SourceKeywords.h"
#include "runstate/RecoveryJob.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace pdf {
namespace {

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// Where the run of blanks that ends before `end` begins.
size_t BlanksBefore(std::string_view text, size_t end)
{
    while (end > 0 && IsBlankByte(text[end - 1]))
        --end;
    return end;
}

bool EndsToken(std::string_view text, size_t at)
{
    if (at >= text.size())
        return true;
    const char c = text[at];
    return IsBlankByte(c) || c == '<' || c == '[' || c == '(' || c == '/' || c == '%';
}

}  // namespace

void JoinSplitObjectHeaders(std::string_view text, const std::function<char*(size_t, size_t)>& writable,
                            const SourceKeywords* found)
{
    // Seven digits at most: the range ends at 8 388 607.
    constexpr size_t kLongestNumber = 7;
    // A join rewrites only bytes before the end of its "obj", so the places
    // found before any join stay right for every later one.
    const KeywordPlaces objs = PlacesOf(found, text, "obj");
    for (size_t obj = objs.First(); obj != std::string_view::npos && IsProcessRunning(); obj = objs.First(obj + 3)) {
        if (!EndsToken(text, obj + 3))
            continue;
        const size_t afterGeneration = BlanksBefore(text, obj);
        if (afterGeneration == obj || afterGeneration < 2 || text[afterGeneration - 1] != '0')
            continue;
        const size_t afterNumber = BlanksBefore(text, afterGeneration - 1);
        if (afterNumber == afterGeneration - 1)
            continue;
        size_t numberAt = afterNumber;
        while (numberAt > 0 && afterNumber - numberAt < kLongestNumber && pdf::IsPdfDigit(text[numberAt - 1]))
            --numberAt;
        if (numberAt == afterNumber || (numberAt > 0 && !IsLineBreak(text[numberAt - 1])))
            continue;
        const std::string_view gaps = text.substr(afterNumber, obj - afterNumber);
        if (std::none_of(gaps.begin(), gaps.end(), IsLineBreak))
            continue;   // already one line
        const std::string_view number = text.substr(numberAt, afterNumber - numberAt);
        if (!IsObjectNumber(LeadingNumber(number)))
            continue;
        const std::string joined = std::string(number) + " 0 obj";
        const size_t span = obj + 3 - numberAt;
        char* const at = writable(numberAt, span);
        std::copy(joined.begin(), joined.end(), at);
        std::fill(at + joined.size(), at + span, ' ');
    }
}

}  // namespace pdf
