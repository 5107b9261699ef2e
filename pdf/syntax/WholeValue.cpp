#include "pdf/syntax/WholeValue.h"

#include "pdf/syntax/PdfCharacters.h"
#include "pdf/syntax/PdfStrings.h"
#include "runstate/RecoveryJob.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace {

// Containers deeper than this go to the tokeniser, which knows its own limit.
constexpr int kMaxDepth = 64;
// Keys of the dictionaries being read, outermost first; more go to the tokeniser.
constexpr size_t kMaxKeys = 64;
// Tokens read between polls of the running flag.
constexpr int kTokensPerPoll = 4096;

// What a token is to the check. `Broken` is anything the tokeniser would
// change or that this pass leaves to it: a stray bracket, a string or hex
// string that does not close, a name with a stray "#".
enum class Kind { End, Broken, Word, Name, String, DictOpen, DictClose, ArrayOpen, ArrayClose };

// What a word is: an unsigned integer, another number, true, false or
// null, the "R" of a reference, or a word no value is made of.
enum class Word { Digits, Number, Constant, R, Other };

struct Token {
    Kind kind = Kind::End;
    size_t begin = 0;
    size_t end = 0;
};

Word WordKind(std::string_view word)
{
    if (word == "R")
        return Word::R;
    if (word == "true" || word == "false" || word == "null")
        return Word::Constant;
    size_t at = word.front() == '+' || word.front() == '-' ? 1 : 0;
    bool digit = false;
    bool point = false;
    for (; at < word.size(); ++at) {
        const char c = word[at];
        if (pdf::IsPdfDigit(c))
            digit = true;
        else if (c == '.' && !point)
            point = true;
        else
            return Word::Other;
    }
    if (!digit)
        return Word::Other;
    return point || !pdf::IsPdfDigit(word.front()) ? Word::Number : Word::Digits;
}

class Scanner {
public:
    Scanner(std::string_view text, size_t at, size_t limit) : m_text(text.substr(0, limit)), m_at(at) {}

    Token Next();
    std::string_view Text(const Token& token) const { return m_text.substr(token.begin, token.end - token.begin); }
    size_t At() const { return m_at; }
    void Return(size_t at) { m_at = at; }
    // False once the run was stopped.
    bool Running()
    {
        if (--m_untilPoll > 0)
            return true;
        m_untilPoll = kTokensPerPoll;
        return IsProcessRunning();
    }

private:
    Token Single(Kind kind, size_t width)
    {
        m_at += width;
        return {kind, m_at - width, m_at};
    }
    Token LiteralString();
    Token HexString();
    Token Name();

    std::string_view m_text;
    size_t m_at = 0;
    int m_untilPoll = 1;
};

Token Scanner::Next()
{
    while (m_at < m_text.size()) {
        const char c = m_text[m_at];
        if (pdf::IsPdfWhite(c)) {
            ++m_at;
        } else if (c == '%') {
            while (m_at < m_text.size() && m_text[m_at] != '\r' && m_text[m_at] != '\n')
                ++m_at;
        } else {
            break;
        }
    }
    if (m_at >= m_text.size())
        return {Kind::End, m_at, m_at};
    const bool pair = m_at + 1 < m_text.size() && m_text[m_at + 1] == m_text[m_at];
    switch (m_text[m_at]) {
    case '(':
        return LiteralString();
    case '<':
        return pair ? Single(Kind::DictOpen, 2) : HexString();
    case '>':
        return pair ? Single(Kind::DictClose, 2) : Single(Kind::Broken, 1);
    case '[':
        return Single(Kind::ArrayOpen, 1);
    case ']':
        return Single(Kind::ArrayClose, 1);
    case ')':
    case '{':
    case '}':
        return Single(Kind::Broken, 1);
    case '/':
        return Name();
    default:
        break;
    }
    const size_t begin = m_at;
    while (m_at < m_text.size() && pdf::IsPdfRegular(m_text[m_at]))
        ++m_at;
    return {Kind::Word, begin, m_at};
}

// Balanced parentheses, backslash escapes; it must close.
Token Scanner::LiteralString()
{
    const size_t begin = m_at;
    const size_t end = pdf::LiteralStringEnd(m_text, begin);
    if (end == std::string_view::npos)
        return {Kind::Broken, begin, begin};
    m_at = end;
    return {Kind::String, begin, end};
}

// Hex digits and white space up to ">".
Token Scanner::HexString()
{
    const size_t begin = m_at;
    for (++m_at; m_at < m_text.size(); ++m_at) {
        const char c = m_text[m_at];
        if (c == '>')
            return {Kind::String, begin, ++m_at};
        if (!pdf::IsPdfHexDigit(c) && !pdf::IsPdfWhite(c))
            break;
    }
    return {Kind::Broken, begin, m_at};
}

// "/" and a run of regular bytes, each "#" in it followed by two hex digits.
Token Scanner::Name()
{
    const size_t begin = m_at;
    bool whole = true;
    for (++m_at; m_at < m_text.size() && pdf::IsPdfRegular(m_text[m_at]); ++m_at)
        if (m_text[m_at] == '#')
            whole = whole && m_at + 2 < m_text.size() && pdf::IsPdfHexDigit(m_text[m_at + 1]) && pdf::IsPdfHexDigit(m_text[m_at + 2]);
    return {whole ? Kind::Name : Kind::Broken, begin, m_at};
}

}  // namespace

namespace pdf {

std::optional<ValueShape> WholeValueShape(std::string_view text, size_t valueBegin, size_t limit)
{
    if (limit > text.size() || valueBegin > limit)
        return std::nullopt;
    Scanner scan(text, valueBegin, limit);
    ValueShape shape;
    // Bit d of `dictionaries` is set when the container at depth d + 1 is a dictionary.
    uint64_t dictionaries = 0;
    int depth = 0;
    bool keyNext = false;       // in a dictionary, a key comes next
    bool lengthValue = false;   // the value being read is the outermost dictionary's /Length
    int integers = 0;           // unsigned integers in a row in the current array
    bool first = true;
    // A key given twice in one dictionary is the tokeniser's to mend. The
    // rooms are left uninitialised (each place is written before it is read):
    // clearing them cost more than reading a small object.
    struct SeenKey {
        const char* data;
        size_t size;
    };
    std::array<SeenKey, kMaxKeys> keys;
    std::array<size_t, kMaxDepth> keysFrom;
    size_t keyCount = 0;
    const auto inDictionary = [&] { return depth > 0 && ((dictionaries >> (depth - 1)) & 1) != 0; };
    while (true) {
        if (!scan.Running())
            return std::nullopt;
        const Token token = scan.Next();
        if (keyNext) {
            if (token.kind == Kind::Name) {
                const std::string_view key = scan.Text(token);
                const auto begin = keys.begin() + static_cast<std::ptrdiff_t>(keysFrom[depth - 1]);
                const auto end = keys.begin() + static_cast<std::ptrdiff_t>(keyCount);
                const auto same = [key](const SeenKey& seen) { return std::string_view(seen.data, seen.size) == key; };
                if (keyCount == kMaxKeys || std::any_of(begin, end, same))
                    return std::nullopt;
                keys[keyCount++] = {key.data(), key.size()};
                lengthValue = depth == 1 && !shape.length && key == "/Length";
                keyNext = false;
                continue;
            }
            if (token.kind != Kind::DictClose)
                return std::nullopt;
            --depth;
            keyCount = keysFrom[depth];
        } else if (token.kind == Kind::DictOpen || token.kind == Kind::ArrayOpen) {
            if (depth >= kMaxDepth)
                return std::nullopt;
            if (first)
                shape.dictionary = token.kind == Kind::DictOpen;
            first = false;
            const uint64_t bit = uint64_t{1} << depth;
            keysFrom[depth] = keyCount;
            dictionaries = token.kind == Kind::DictOpen ? dictionaries | bit : dictionaries & ~bit;
            ++depth;
            keyNext = token.kind == Kind::DictOpen;
            integers = 0;
            lengthValue = false;
            continue;
        } else if (token.kind == Kind::ArrayClose && depth > 0 && !inDictionary()) {
            --depth;
        } else if (token.kind == Kind::Name || token.kind == Kind::String) {
            integers = 0;
        } else if (token.kind != Kind::Word) {
            return std::nullopt;
        } else {
            const std::string_view word = scan.Text(token);
            const Word kind = WordKind(word);
            const bool inArray = depth > 0 && !inDictionary();
            if (kind == Word::Other || (kind == Word::R && (!inArray || integers < 2)))
                return std::nullopt;
            if (inArray) {
                integers = kind == Word::Digits ? integers + 1 : 0;
                first = false;
                continue;
            }
            if (kind == Word::Digits) {
                // A reference's generation and "R", or nothing of the kind.
                const size_t after = scan.At();
                const Token generation = scan.Next();
                const bool reference = generation.kind == Kind::Word && IsPdfDigits(scan.Text(generation));
                if (reference) {
                    const Token r = scan.Next();
                    if (r.kind != Kind::Word || scan.Text(r) != "R")
                        return std::nullopt;
                } else {
                    scan.Return(after);
                }
                uint64_t value = 0;
                if (lengthValue && !reference &&
                    std::from_chars(word.data(), word.data() + word.size(), value).ec == std::errc{})
                    shape.length = value;
            }
        }
        // A value ended: a container's, whose own container takes it in turn.
        first = false;
        lengthValue = false;
        integers = 0;
        if (depth == 0)
            break;
        keyNext = inDictionary();
    }
    // After the value: nothing but "stream" or "endobj".
    shape.stream = limit < text.size();
    shape.streamAt = limit;
    const Token after = scan.Next();
    if (after.kind == Kind::End)
        return shape;
    const std::string_view word = after.kind == Kind::Word ? scan.Text(after) : std::string_view();
    if (shape.stream || (word != "stream" && word != "endobj"))
        return std::nullopt;
    if (word == "stream") {
        shape.stream = true;
        shape.streamAt = after.begin;
    } else {
        shape.endobj = after.begin;
    }
    return shape;
}

}  // namespace pdf
