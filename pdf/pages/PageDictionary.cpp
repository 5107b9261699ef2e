/*
 * Recognises page dictionaries by their entries and rewrites the text of page objects. The edits
 * work on a copy of the object's text at offsets taken from the parsed views, so the remaining
 * bytes stay as they were.
 */
#include "pdf/pages/PageDictionary.h"

#include "pdf/syntax/ByteText.h"

namespace pdf {

bool HasPageEntries(const Dictionary& dictionary)
{
    return dictionary.Find("/Kids") == nullptr &&
           (dictionary.Find("/Contents") != nullptr || dictionary.Find("/MediaBox") != nullptr ||
            dictionary.Find("/Resources") != nullptr);
}

bool MayHavePageEntries(std::string_view text)
{
    return ContainsAnySlashed(text, {"/Contents", "/MediaBox", "/Resources"});
}

std::optional<std::string> WithPageType(std::string_view objectText)
{
    const Dictionary dictionary = ReadObjectDictionary(objectText);
    // An empty dictionary has no first key to insert before, so it is refused along with an
    // incomplete one.
    if (!dictionary.complete || dictionary.entries.empty())
        return std::nullopt;
    if (const DictionaryEntry* type = dictionary.Find("/Type")) {
        if (type->value == "/Page")
            return std::nullopt;
        // The value is a view into objectText, so the pointer difference is its offset there.
        const auto at = static_cast<size_t>(type->value.data() - objectText.data());
        std::string typed(objectText);
        typed.replace(at, type->value.size(), "/Page");
        return typed;
    }
    // The first entry's key stands right after the dictionary's "<<".
    const auto first = static_cast<size_t>(dictionary.entries.front().key.data() - objectText.data());
    std::string typed(objectText);
    // "<</Contents 5 0 R>>" becomes "<</Type /Page /Contents 5 0 R>>".
    typed.insert(first, "/Type /Page ");
    return typed;
}

std::optional<std::string> Renumbered(std::string_view objectText, int32_t number)
{
    size_t start = 0;
    while (start < objectText.size() && IsBlankByte(objectText[start]))
        ++start;
    size_t end = start;
    while (end < objectText.size() && objectText[end] >= '0' && objectText[end] <= '9')
        ++end;
    if (end == start)
        return std::nullopt;
    // Only the leading number changes: "12 0 obj" under number 40 becomes "40 0 obj", with
    // generation and body kept.
    return std::to_string(number) + std::string(objectText.substr(end));
}

}  // namespace pdf
