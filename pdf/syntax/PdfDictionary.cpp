/*
 * Reads a dictionary by recursive descent over the caller's text and cuts its entries out as
 * views, so they are good only as long as that text is. ValueEnd picks a reader by the value's
 * first byte, and arrays and nested dictionaries call back into it one level deeper. The readers
 * return one past what they read, or kNotRead, which passes up through the callers and ends the
 * reading with the entries found so far kept. The functions after the reader class find an
 * object's dictionary or judge its text by plain searches.
 */
#include "pdf/syntax/PdfDictionary.h"

#include "pdf/syntax/ByteText.h"
#include "pdf/syntax/PdfCharacters.h"

namespace pdf {
namespace {

constexpr size_t kNotRead = std::string_view::npos;
// Deeper nesting than this is refused rather than followed.
constexpr int kDeepestNesting = 32;

// White space and comments; kNotRead when a comment runs to the end.
size_t SkipWhite(std::string_view text, size_t at)
{
    // Running out of text over white space gives text.size(), not kNotRead, so callers must test
    // for both before they read a byte.
    while (at < text.size()) {
        if (pdf::IsPdfWhite(text[at])) {
            ++at;
        } else if (text[at] == '%') {
            const size_t eol = text.find_first_of("\r\n", at);
            if (eol == std::string_view::npos)
                return kNotRead;
            // The line end is itself white space, so the next turn steps over it.
            at = eol;
        } else {
            break;
        }
    }
    return at;
}

size_t RegularRunEnd(std::string_view text, size_t at)
{
    while (at < text.size() && pdf::IsPdfRegular(text[at]))
        ++at;
    return at;
}

// One sign at most, one point at most and at least one digit: "-.5" and "4." are numbers, while
// "+", "." and "1.2.3" are not.
bool IsNumber(std::string_view token)
{
    size_t i = 0;
    if (i < token.size() && (token[i] == '+' || token[i] == '-'))
        ++i;
    bool digits = false, point = false;
    for (; i < token.size(); ++i) {
        if (pdf::IsPdfDigit(token[i]))
            digits = true;
        else if (token[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    return digits;
}

// Keeps no position of its own: callers pass `at` and get the end back, so the string flag is the
// one thing that changes between calls.
class ValueReader {
public:
    explicit ValueReader(std::string_view text) : m_text(text) {}

    // The string readers set this and do not clear it; DictionaryEnd clears it before a value to
    // learn about that value alone.
    bool holdsString = false;

    // One past the value that starts at `at`, or kNotRead.
    size_t ValueEnd(size_t at, int depth)
    {
        // The outermost dictionary is read at depth 0 and its values at 1, so a value at depth 32
        // is still read and one at 33 is refused. This bounds the recursion on hostile or broken
        // nesting.
        if (at >= m_text.size() || depth > kDeepestNesting)
            return kNotRead;
        const char c = m_text[at];
        if (c == '/')
            return RegularRunEnd(m_text, at + 1);
        if (c == '(')
            return LiteralStringEnd(at);
        if (c == '<')
            return at + 1 < m_text.size() && m_text[at + 1] == '<' ? DictionaryEnd(at, depth) : HexStringEnd(at);
        if (c == '[')
            return ArrayEnd(at, depth);
        if (!pdf::IsPdfRegular(c))
            return kNotRead;
        // Only an unsigned integer can begin a reference, so "-1" or "1.5" ends at its own token
        // while "12" is looked at further.
        const size_t end = RegularRunEnd(m_text, at);
        const std::string_view token = m_text.substr(at, end - at);
        // Numbers first: they are most values, and no number is a keyword.
        if (IsNumber(token))
            return IsPdfDigits(token) ? ReferenceEndOr(end) : end;
        if (token == "true" || token == "false" || token == "null")
            return end;
        // A lone "R" or a damaged keyword ends up here and makes the arrays and dictionaries
        // around it unreadable too.
        return kNotRead;
    }

    // Reads the entries of the dictionary at `at` into `out` (when given);
    // one past its ">>", or kNotRead.
    size_t DictionaryEnd(size_t at, int depth, Dictionary* out = nullptr)
    {
        // The "<<" is not checked here; both callers have seen it before they call.
        size_t p = at + 2;
        for (;;) {
            p = SkipWhite(m_text, p);
            if (p == kNotRead || p >= m_text.size())
                return kNotRead;
            if (ClosesDictionary(p)) {
                if (out != nullptr)
                    out->complete = true;
                return p + 2;
            }
            if (m_text[p] != '/')
                return kNotRead;
            const size_t keyEnd = RegularRunEnd(m_text, p + 1);
            const size_t valueAt = SkipWhite(m_text, keyEnd);
            if (valueAt == kNotRead)
                return kNotRead;
            // The flag is put aside so that the entry learns of its own strings only, then joined
            // again for the value around it. In "<< /A (x) /B 5 >>" /A is marked and /B is not,
            // yet the flag ends true, which marks an outer entry holding this dictionary.
            const bool stringBefore = holdsString;
            holdsString = false;
            const size_t valueEnd = ValueEnd(valueAt, depth + 1);
            const bool entryHoldsString = holdsString;
            holdsString = stringBefore || entryHoldsString;
            if (valueEnd == kNotRead)
                return kNotRead;
            // Only the next key or the end proves the value was read whole:
            // "5 0" cut from "5 0 R", or a number cut at the end, is refused.
            const size_t next = SkipWhite(m_text, valueEnd);
            if (next == kNotRead || next >= m_text.size() || (m_text[next] != '/' && !ClosesDictionary(next)))
                return kNotRead;
            // Nested dictionaries are read without `out`, so only the outermost one's entries are
            // listed. Repeated keys are all kept.
            if (out != nullptr)
                out->entries.push_back({m_text.substr(p, keyEnd - p), m_text.substr(valueAt, valueEnd - valueAt), entryHoldsString});
            p = valueEnd;
        }
    }

private:
    bool ClosesDictionary(size_t at) const
    {
        return at + 1 < m_text.size() && m_text[at] == '>' && m_text[at + 1] == '>';
    }

    // `at` must stand on the opening parenthesis, which takes the count from 0 to 1. "(a(b)c)"
    // counts 1, 2, 1, 0 and ends at the last byte.
    size_t LiteralStringEnd(size_t at)
    {
        holdsString = true;
        int open = 0;
        for (size_t p = at; p < m_text.size(); ++p) {
            const char c = m_text[p];
            if (c == '\\')
                ++p;   // the escaped byte never opens or closes
            else if (c == '(')
                ++open;
            else if (c == ')' && --open == 0)
                return p + 1;
        }
        return kNotRead;
    }

    // An odd number of digits and an empty "<>" are accepted.
    size_t HexStringEnd(size_t at)
    {
        holdsString = true;
        for (size_t p = at + 1; p < m_text.size(); ++p) {
            if (m_text[p] == '>')
                return p + 1;
            if (!pdf::IsPdfHexDigit(m_text[p]) && !pdf::IsPdfWhite(m_text[p]))
                return kNotRead;
        }
        return kNotRead;
    }

    // Values need no white space between them: "[1/A(b)]" holds three.
    size_t ArrayEnd(size_t at, int depth)
    {
        size_t p = at + 1;
        for (;;) {
            p = SkipWhite(m_text, p);
            if (p == kNotRead || p >= m_text.size())
                return kNotRead;
            if (m_text[p] == ']')
                return p + 1;
            p = ValueEnd(p, depth + 1);
            if (p == kNotRead)
                return kNotRead;
        }
    }

    // "n g R" when a generation and R follow the number at `end`.
    size_t ReferenceEndOr(size_t end) const
    {
        // Comments are not skipped between the parts, so "12 %x" is just the number 12. For "12 0
        // R" at position 0, `end` is 2, the generation runs from 3 to 4, "R" stands at 5 and 6 is
        // returned.
        const size_t generationAt = SkipBlanksOnly(end);
        if (generationAt == end)
            return end;
        const size_t generationEnd = RegularRunEnd(m_text, generationAt);
        if (!IsPdfDigits(m_text.substr(generationAt, generationEnd - generationAt)))
            return end;
        const size_t rAt = SkipBlanksOnly(generationEnd);
        // The run test comes before the byte test because `rAt` may be the end of the text, where
        // the run is empty. It also refuses longer words: "12 0 RG" gives back the end of "12".
        if (rAt == generationEnd || RegularRunEnd(m_text, rAt) != rAt + 1 || m_text[rAt] != 'R')
            return end;
        return rAt + 1;
    }

    size_t SkipBlanksOnly(size_t at) const
    {
        while (at < m_text.size() && pdf::IsPdfWhite(m_text[at]))
            ++at;
        return at;
    }

    std::string_view m_text;
};

}  // namespace

// Keys are compared with their slash. The pointer leads into `entries` and is lost when that
// vector grows or goes away.
const DictionaryEntry* Dictionary::Find(std::string_view key) const
{
    for (const DictionaryEntry& entry : entries)
        if (entry.key == key)
            return &entry;
    return nullptr;
}

Dictionary ReadDictionary(std::string_view text, size_t at)
{
    Dictionary dictionary;
    // The bound is tested first because substr throws for a start past the end.
    if (at >= text.size() || text.substr(at, 2) != "<<")
        return dictionary;
    // Room for a page's or a font's entries at once, instead of regrowing.
    dictionary.entries.reserve(8);
    ValueReader reader(text);
    reader.DictionaryEnd(at, 0, &dictionary);
    return dictionary;
}

Dictionary ReadObjectDictionary(std::string_view objectText)
{
    const size_t obj = objectText.find("obj");
    if (obj == std::string_view::npos)
        return {};
    const size_t open = SkipWhite(objectText, obj + 3);
    return open == kNotRead ? Dictionary{} : ReadDictionary(objectText, open);
}

// The first and last bytes are enough for a value that ReadDictionary cut: one that starts with a
// digit is a number or a reference, and only the reference ends in "R".
int32_t ReferencedNumber(std::string_view value)
{
    if (value.empty() || value.back() != 'R' || !pdf::IsPdfDigit(value.front()))
        return 0;
    return LeadingNumber(value);
}

bool LooksLikeCatalog(std::string_view objectText)
{
    // The narrow forms need their own searches, since HasWideTypeEntry passes over a gap of
    // nothing or of one blank.
    return FoundPastStart(objectText, "Type /Catalog") || FoundPastStart(objectText, "Type/Catalog") ||
           HasWideTypeEntry(objectText, "/Catalog");
}

bool HasWideTypeEntry(std::string_view text, std::string_view name)
{
    constexpr std::string_view key = "/Type";
    for (size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1)) {
        const size_t gapStart = at + key.size();
        const size_t valueAt = SkipWhite(text, gapStart);
        if (valueAt == kNotRead)
            return false;   // a comment runs to the end: nothing follows it
        const size_t gap = valueAt - gapStart;
        // No gap also covers longer names such as "/Type0". A single line break is not skipped and
        // counts as wide.
        if (gap == 0 || (gap == 1 && (text[gapStart] == ' ' || text[gapStart] == '\t')))
            continue;
        const size_t valueEnd = valueAt + name.size();
        if (text.substr(valueAt, name.size()) == name && (valueEnd == text.size() || !pdf::IsPdfRegular(text[valueEnd])))
            return true;
    }
    return false;
}

}  // namespace pdf
