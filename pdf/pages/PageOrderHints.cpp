/*
 * Works out a reading order for pages from what the catalog points to. Hints maps object numbers
 * to places in the list, then Read walks the outline and the named destinations, ranking each page
 * at its first mention. HintedPageOrder then cuts the list into groups that start at a hinted page
 * and sorts them by rank, /StructParents and place. Read must run before Rank is asked. Object
 * lookups share one step budget, so broken or looping structures end with fewer hints instead of
 * running on.
 */
#include "pdf/pages/PageOrderHints.h"

#include "pdf/syntax/PdfCharacters.h"
#include "pdf/syntax/PdfDictionary.h"
#include "pdf/syntax/PdfStrings.h"
#include "pdf/syntax/References.h"
#include "runstate/RecoveryJob.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <tuple>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace pdf {
namespace {

// Far more outline items and name-tree nodes than any document has.
constexpr size_t kMostSteps = size_t{1} << 20;
// Being the largest value, it sorts pages that nothing names after the ranked ones, and it also
// marks a page as not yet named.
constexpr size_t kUnranked = std::numeric_limits<size_t>::max();

// Where the value that begins at `at` ends: a string (escapes, nested
// parentheses), a hex string, an array or dictionary (balanced, bounded in
// depth), or one regular token.
size_t ValueEnd(std::string_view text, size_t at, int depth = 0)
{
    if (at >= text.size())
        return text.size();
    const char c = text[at];
    if (c == '(') {
        const size_t end = pdf::LiteralStringEnd(text, at);
        return end == std::string_view::npos ? text.size() : end;
    }
    const bool dictionary = c == '<' && at + 1 < text.size() && text[at + 1] == '<';
    if (c == '<' && !dictionary) {
        const size_t close = text.find('>', at);
        return close == std::string_view::npos ? text.size() : close + 1;
    }
    if (c == '[' || dictionary) {
        // The limit guards the call stack against deep nesting; past it the rest of the text
        // counts as one value.
        if (depth > 32)
            return text.size();
        at += dictionary ? 2 : 1;
        while (at < text.size()) {
            while (at < text.size() && IsPdfWhite(text[at]))
                ++at;
            if (at >= text.size())
                break;
            if (!dictionary && text[at] == ']')
                return at + 1;
            if (dictionary && text.substr(at, 2) == ">>")
                return at + 2;
            const size_t next = ValueEnd(text, at, depth + 1);
            // Moving on by at least one byte guarantees that the loop ends whatever stands in the
            // text.
            at = next > at ? next : at + 1;
        }
        return text.size();
    }
    // The first byte is taken whatever it is, so a name keeps its slash and a stray delimiter
    // becomes a token of its own.
    size_t end = at + 1;
    while (end < text.size() && IsPdfRegular(text[end]))
        ++end;
    return end;
}

// The top-level elements of an array's text, a reference "N G R" as one.
std::vector<std::string_view> ArrayElements(std::string_view array)
{
    std::vector<std::string_view> elements;
    if (array.empty() || array.front() != '[')
        return elements;
    size_t at = 1;
    while (at < array.size() && IsProcessRunning()) {
        while (at < array.size() && IsPdfWhite(array[at]))
            ++at;
        if (at >= array.size() || array[at] == ']')
            break;
        const size_t end = std::max(ValueEnd(array, at), at + 1);
        elements.push_back(array.substr(at, end - at));
        at = end;
        // In "[5 0 R /Fit]" the parts 5, 0 and R are folded as soon as R is read: the list shrinks
        // to one element, which is then widened to span "5 0 R".
        if (elements.size() >= 3 && elements.back() == "R") {
            const char* begin = elements[elements.size() - 3].data();
            elements.resize(elements.size() - 2);
            elements.back() = std::string_view(begin, static_cast<size_t>(array.data() + at - begin));
        }
    }
    return elements;
}

// A whole non-negative number.
std::optional<int64_t> WholeNumber(std::string_view text)
{
    int64_t value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data() || value < 0)
        return std::nullopt;
    return value;
}

class Hints {
public:
    Hints(const std::vector<PageInFile>& pages, const ObjectTextLookup& objectText)
        : m_objectText(objectText), m_rank(pages.size(), kUnranked)
    {
        // If a number occurs twice in the list, its first place is the one that can be ranked.
        for (size_t i = 0; i < pages.size(); ++i)
            m_place.try_emplace(pages[i].number, i);
    }

    // The order of the passes sets the priority. Names are learned first because outline items may
    // use them; the outline then gives out the lowest ranks, and the destinations rank only pages
    // it left out.
    void Read(std::string_view catalogText)
    {
        const Dictionary catalog = ReadObjectDictionary(catalogText);
        if (const DictionaryEntry* names = catalog.Find("/Names"))
            if (const Dictionary tree = Resolved(names->value); const DictionaryEntry* dests = tree.Find("/Dests"))
                NameTree(dests->value, true);
        Dictionary oldStyle;   // names as keys of one dictionary
        if (const DictionaryEntry* dests = catalog.Find("/Dests"))
            oldStyle = Resolved(dests->value);
        // The key keeps its slash, since Destination looks a name up by the bytes it is written
        // with. A name already learned from the tree is not replaced.
        for (const DictionaryEntry& entry : oldStyle.entries)
            m_named.try_emplace(std::string(entry.key), entry.value);
        if (const DictionaryEntry* outlines = catalog.Find("/Outlines"))
            if (const Dictionary outline = Resolved(outlines->value); const DictionaryEntry* first = outline.Find("/First"))
                Outline(ReferencedNumber(first->value));
        // Second walk over the same tree: the names are known by now, so each leaf can be followed
        // to its page.
        if (const DictionaryEntry* names = catalog.Find("/Names"))
            if (const Dictionary tree = Resolved(names->value); const DictionaryEntry* dests = tree.Find("/Dests"))
                NameTree(dests->value, false);
        for (const DictionaryEntry& entry : oldStyle.entries)
            Destination(entry.value, 0);
    }

    size_t Rank(size_t place) const { return m_rank[place]; }

private:
    // A dictionary given directly or by reference.
    Dictionary Resolved(std::string_view value)
    {
        // ReferencedNumber gives 0 for a value that is no reference, which leads on to the direct
        // dictionary below. A reference whose object is not found ends as an empty dictionary, so
        // callers just find no keys.
        if (const int32_t number = ReferencedNumber(value))
            if (const auto text = Text(number))
                return ReadObjectDictionary(*text);
        return value.starts_with("<<") ? ReadDictionary(value, 0) : Dictionary{};
    }

    std::optional<std::string_view> Text(int32_t number)
    {
        // The budget covers the whole of Read, not one walk. Once it is spent, or the process is
        // stopped, each lookup yields nothing and the walks run dry.
        if (++m_steps > kMostSteps || !IsProcessRunning())
            return std::nullopt;
        return m_objectText(number);
    }

    void Name(int32_t page)
    {
        const auto place = m_place.find(page);
        // The first mention wins: a page named by the outline keeps that rank when a destination
        // names it again. Numbers that are not in the page list use up no rank.
        if (place != m_place.end() && m_rank[place->second] == kUnranked)
            m_rank[place->second] = m_nextRank++;
    }

    // An explicit destination array, a named one, a reference to either or
    // to a dictionary holding one in /D.
    void Destination(std::string_view value, int depth)
    {
        // Names can point to each other in a circle, such as /A to /B and back to /A; the depth
        // ends that recursion.
        if (depth > 4)
            return;
        if (value.starts_with("[")) {
            const std::vector<std::string_view> elements = ArrayElements(value);
            // The page comes first in a destination array: "[5 0 R /Fit]" names object 5.
            if (!elements.empty())
                Name(ReferencedNumber(elements.front()));
            return;
        }
        if (value.starts_with("(") || value.starts_with("/") || value.starts_with("<")) {
            if (const auto named = m_named.find(std::string(value)); named != m_named.end())
                Destination(named->second, depth + 1);
            return;
        }
        const int32_t number = ReferencedNumber(value);
        // A reference straight to a listed page is ranked without reading the page's text or
        // spending a step.
        if (number == 0 || m_place.contains(number)) {
            Name(number);
            return;
        }
        const auto text = Text(number);
        if (!text)
            return;
        const Dictionary dictionary = ReadObjectDictionary(*text);
        if (const DictionaryEntry* d = dictionary.Find("/D")) {
            Destination(d->value, depth + 1);
        } else if (const size_t open = text->find('[', text->find("obj")); open != std::string_view::npos) {
            // The object holds a bare array, as in "7 0 obj [5 0 R /Fit] endobj". The view runs on
            // to the object's end, but ArrayElements stops at the closing bracket.
            Destination(text->substr(open), depth + 1);
        }
    }

    // Items depth first: the item, its kids, then the items after it.
    void Outline(int32_t first)
    {
        std::unordered_set<int32_t> seen;
        // An explicit stack keeps a long chain of /Next items from using up the call stack.
        std::vector<int32_t> stack = {first};
        while (!stack.empty()) {
            const int32_t item = stack.back();
            stack.pop_back();
            // Zero stands for a link that is no reference; an item seen before means the links
            // loop or meet again.
            if (item == 0 || !seen.insert(item).second)
                continue;
            const auto text = Text(item);
            if (!text)
                continue;
            const Dictionary dictionary = ReadObjectDictionary(*text);
            // An item's own /Dest is preferred, and its action is looked at only when there is
            // none.
            if (const DictionaryEntry* dest = dictionary.Find("/Dest"))
                Destination(dest->value, 0);
            else if (const DictionaryEntry* action = dictionary.Find("/A"))
                if (const Dictionary go = Resolved(action->value); const DictionaryEntry* d = go.Find("/D"))
                    Destination(d->value, 0);
            // /Next is pushed before /First, so the kid is popped first and the whole subtree is
            // ranked before the following sibling.
            if (const DictionaryEntry* next = dictionary.Find("/Next"))
                stack.push_back(ReferencedNumber(next->value));
            if (const DictionaryEntry* kid = dictionary.Find("/First"))
                stack.push_back(ReferencedNumber(kid->value));
        }
    }

    // The leaves of a name tree in order: first only to learn the names
    // (`learn`), then as destinations of their own.
    void NameTree(std::string_view root, bool learn)
    {
        std::unordered_set<int32_t> seen;
        std::vector<std::string_view> stack = {root};
        while (!stack.empty()) {
            const std::string_view value = stack.back();
            stack.pop_back();
            // Only nodes given by reference are checked, since a node written in place has no
            // number and cannot contain itself.
            if (const int32_t number = ReferencedNumber(value); number != 0 && !seen.insert(number).second)
                continue;
            const Dictionary node = Resolved(value);
            if (const DictionaryEntry* names = node.Find("/Names")) {
                const std::vector<std::string_view> pairs = ArrayElements(names->value);
                // Names and destinations alternate; a last name without a destination is dropped.
                for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
                    if (learn)
                        m_named.try_emplace(std::string(pairs[i]), pairs[i + 1]);
                    else
                        Destination(pairs[i + 1], 0);
                }
            }
            if (const DictionaryEntry* kids = node.Find("/Kids")) {
                const std::vector<std::string_view> listed = ArrayElements(kids->value);
                // Pushed in reverse so that the first kid is popped first and the leaves come in
                // tree order.
                for (auto kid = listed.rbegin(); kid != listed.rend(); ++kid)
                    stack.push_back(*kid);
            }
        }
    }

    // Held by reference, so the lookup must outlive this object.
    const ObjectTextLookup& m_objectText;
    std::unordered_map<int32_t, size_t> m_place;
    std::vector<size_t> m_rank;
    size_t m_nextRank = 0;
    size_t m_steps = 0;
    // The destinations are views into the catalog or into looked-up text, which must therefore
    // stay alive until Read is done.
    std::unordered_map<std::string, std::string_view> m_named;   // a name's destination
};

}  // namespace

std::vector<size_t> HintedPageOrder(const std::vector<PageInFile>& pages, std::string_view catalogText,
                                    const ObjectTextLookup& objectText)
{
    Hints hints(pages, objectText);
    hints.Read(catalogText);
    // Each hinted page starts a group that the unhinted pages after it join.
    struct Group {
        size_t rank = kUnranked;
        int64_t structParents = std::numeric_limits<int64_t>::max();
        size_t first = 0;
        std::vector<size_t> places;
    };
    std::vector<Group> groups;
    for (size_t i = 0; i < pages.size() && IsProcessRunning(); ++i) {
        const Dictionary page = ReadObjectDictionary(pages[i].text);
        std::optional<int64_t> structParents;
        if (const DictionaryEntry* entry = page.Find("/StructParents"))
            structParents = WholeNumber(entry->value);
        // Say page 1 has rank 1, page 3 has rank 0, and pages 0, 2 and 4 have no hint. The groups
        // are {0}, {1, 2} and {3, 4}, and the result is 3, 4, 1, 2, 0. Page 0 has no hinted page
        // before it, so it forms an unranked group that goes last.
        if (groups.empty() || hints.Rank(i) != kUnranked || structParents)
            groups.push_back({hints.Rank(i), structParents.value_or(std::numeric_limits<int64_t>::max()), i, {}});
        groups.back().places.push_back(i);
    }
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        // No two pages share a rank, so /StructParents decides only between unranked groups. A
        // group without one holds the largest value and follows those that have it; equal values
        // fall back to list order.
        return std::tie(a.rank, a.structParents, a.first) < std::tie(b.rank, b.structParents, b.first);
    });
    std::vector<size_t> order;
    order.reserve(pages.size());
    for (const Group& group : groups)
        order.insert(order.end(), group.places.begin(), group.places.end());
    // A stop leaves out only pages at the end of the list, so the count placed so far is also the
    // first index missing. Adding the rest keeps each page in the result exactly once.
    for (size_t i = order.size(); i < pages.size(); ++i)
        order.push_back(i);   // left by a stop
    return order;
}

}  // namespace pdf
