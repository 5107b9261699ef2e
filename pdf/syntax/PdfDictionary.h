#pragma once
// A small, bounded reader for one dictionary in an object's text: enough to
// copy whole entries (names, numbers, references, strings, arrays, nested
// dictionaries) from a damaged file without parsing the file. A value that
// is truncated, unbalanced or otherwise unreadable ends the reading, so an
// entry is either copied whole or not at all.
#include <cstdint>
#include <string_view>
#include <vector>

namespace pdf {

struct DictionaryEntry {
    std::string_view key;      // "/MediaBox"
    std::string_view value;    // the value's bytes as they stand in the text
    bool holdsString = false;  // a literal or hex string somewhere in the value
};

struct Dictionary {
    // Entries in text order, up to the first one that could not be read whole.
    std::vector<DictionaryEntry> entries;
    bool complete = false;     // the closing ">>" was reached

    // The first entry with this key, or nullptr.
    const DictionaryEntry* Find(std::string_view key) const;
};

// The dictionary whose "<<" stands at `at` in `text`.
Dictionary ReadDictionary(std::string_view text, size_t at);

// The dictionary of an object: the first "<<" after "obj" and white space.
// Empty when the object's text holds no such dictionary.
Dictionary ReadObjectDictionary(std::string_view objectText);

// The object number of a reference value "n g R"; 0 for any other value.
int32_t ReferencedNumber(std::string_view value);

// The catalog rule both engines share: "Type /Catalog" or "Type/Catalog"
// past the start of the object's text, or the wide form below.
bool LooksLikeCatalog(std::string_view objectText);

// "/Type", then a gap wider than one blank or tab (blanks that align a
// column, a line break, a comment), then `name` ("/Page"), which ends there:
// "/Pages" is not "/Page". Each rule keeps the narrow forms it has always
// recognised and accepts this one besides, so an aligned "/Type     /Page"
// is a page wherever "/Type /Page" would have been.
bool HasWideTypeEntry(std::string_view text, std::string_view name);

}  // namespace pdf
