#pragma once
// The keywords that steps of a repair search a whole source for, found in
// one pass instead of one search each: the split-header join's "obj", the
// object headers' " obj", the object and cross-reference stream names and
// the "xref" tables, the names the encryption checks look for, the "/C"
// of the /Contents and /CharProcs that content mending notes, and the
// stream keywords the walk for a text-mode transfer goes by. Each step then asks for the places it would
// have searched for; where no pass kept them (the text was not searched so,
// or a keyword stood too often to keep), KeywordPlaces searches as asked.
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace pdf {

// The places of one keyword in one text, in ascending order.
class KeywordPlaces {
public:
    // `found`: every place of `keyword` in `text`, or null to search.
    KeywordPlaces(std::string_view text, std::string_view keyword, const std::vector<size_t>* found)
        : m_text(text), m_keyword(keyword), m_found(found)
    {
    }

    // The first place at or after `from`, or npos.
    size_t First(size_t from = 0) const;
    // The last place at or before `before`, or npos.
    size_t Last(size_t before = std::string_view::npos) const;

private:
    std::string_view m_text;
    std::string_view m_keyword;
    const std::vector<size_t>* m_found;
};

class SourceKeywords {
public:
    // No keyword begins with its own ending, so the places of one never
    // overlap and a search that goes on past a place finds the next one.
    static constexpr std::array<std::string_view, 10> kKeywords = {
        "obj", " obj", "/ObjStm", "/XRef", "xref", "/Encrypt", "/Standard", "/C", "stream", "endstream"};

    // One pass over `text`. Stops early, keeping nothing, when the
    // process-running flag is cleared.
    explicit SourceKeywords(std::string_view text);
    // The places that begin in [begin, end) of `text`, for one of several
    // passes side by side; `passed(from, to)`, when given, is told of each
    // stretch read.
    SourceKeywords(std::string_view text, size_t begin, size_t end,
                   const std::function<void(size_t, size_t)>& passed = {});

    // The places of the pass over the stretch of the same text that
    // follows this one's.
    void Append(SourceKeywords&& later);

    // `text` (the one searched) was rewritten in `patches` ([offset, end),
    // by ascending offset, overlapping or not): the places in and around
    // them are searched again.
    void Patched(std::string_view text, const std::vector<std::pair<size_t, size_t>>& patches);

    // `keyword` in `text`: as found when `text` is the text searched and
    // the keyword one of kKeywords, else searched as asked.
    KeywordPlaces Places(std::string_view text, std::string_view keyword) const;

private:
    const char* m_searched;
    size_t m_searchedSize;
    // Per keyword of kKeywords; nullopt when not kept.
    std::array<std::optional<std::vector<size_t>>, kKeywords.size()> m_places;
};

// `keyword` in `text` from `found` when there is one, else searched.
KeywordPlaces PlacesOf(const SourceKeywords* found, std::string_view text, std::string_view keyword);

}  // namespace pdf
