/*
 * Reads the page counts a page tree declares and turns a node's count into the number of pages one
 * lost kid stood for.
 */
#include "pdf/pages/DeclaredPages.h"

#include "pdf/syntax/PdfDictionary.h"

#include <algorithm>
#include <charconv>

namespace pdf {

std::optional<int64_t> TopNodePageCount(std::string_view objectText)
{
    const Dictionary dictionary = ReadObjectDictionary(objectText);
    if (dictionary.Find("/Parent") != nullptr || dictionary.Find("/Kids") == nullptr)
        return std::nullopt;
    return NodePageCount(dictionary);
}

int64_t PagesOfLostKid(std::optional<int64_t> nodeCount, int64_t known, size_t unknownKids)
{
    // With a count of 10 and 7 pages known, one unknown kid stands for 3. Two unknown kids could
    // share those 3 in several ways, so each counts as one.
    if (!nodeCount || unknownKids != 1 || *nodeCount - known < 1)
        return 1;
    return std::min(*nodeCount - known, kMostLostPages);
}

std::optional<int64_t> NodePageCount(const Dictionary& dictionary)
{
    const DictionaryEntry* count = dictionary.Find("/Count");
    if (count == nullptr)
        return std::nullopt;
    std::string_view digits = count->value;
    // Trailing blanks must go first, because the parse below has to end exactly at the last byte.
    while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\r' || digits.back() == '\n' ||
                               digits.back() == '\t'))
        digits.remove_suffix(1);
    int64_t pages = -1;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, pages);
    // A reference such as "12 0 R" parses as 12 but stops early, so it is refused.
    if (error != std::errc() || stop != end || pages < 0)
        return std::nullopt;
    return pages;
}

}  // namespace pdf
