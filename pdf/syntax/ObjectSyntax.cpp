#include "pdf/syntax/ObjectSyntax.h"

#include "pdf/syntax/PdfCharacters.h"
#include "pdf/syntax/PdfStrings.h"
#include "pdf/streams/StreamBodies.h"
#include "runstate/RecoveryJob.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

namespace {

// Deeper nesting than this is not a document's: the object is left alone.
constexpr int kMaxDepth = 256;

// Optional sign, digits with at most one point, at least one digit.
bool IsNumber(std::string_view word)
{
    if (!word.empty() && (word.front() == '+' || word.front() == '-'))
        word.remove_prefix(1);
    bool digit = false;
    bool point = false;
    for (char c : word) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '.' && !point)
            point = true;
        else
            return false;
    }
    return digit;
}

// The byte of a name at `i`, `i` moved past it: "#" and two hex digits
// are one byte, a "#" without them stands for itself (as the stage writes it).
char NameByte(std::string_view name, size_t& i)
{
    const auto value = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    if (name[i] == '#' && i + 2 < name.size() && pdf::IsPdfHexDigit(name[i + 1]) && pdf::IsPdfHexDigit(name[i + 2])) {
        const char byte = static_cast<char>(value(name[i + 1]) * 16 + value(name[i + 2]));
        i += 3;
        return byte;
    }
    return name[i++];
}

// Names read alike: "/T#79pe" is "/Type".
bool SameName(std::string_view a, std::string_view b)
{
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size())
        if (NameByte(a, i) != NameByte(b, j))
            return false;
    return i == a.size() && j == b.size();
}

bool EndsValue(std::string_view keyword)
{
    return keyword == "endobj" || keyword == "stream" || keyword == "endstream";
}

enum class Kind { End, Word, Name, LiteralString, HexString, DictOpen, DictClose, ArrayOpen, ArrayClose, Stray };

struct Token {
    Kind kind = Kind::End;
    size_t begin = 0;
    std::string_view text;
};

// The value of an integer token that was the whole value read (it ends
// where the reading did: no reference followed it).
std::optional<uint64_t> DirectInteger(const Token& token, size_t readEnd)
{
    uint64_t value = 0;
    if (token.kind != Kind::Word || !pdf::IsPdfDigits(token.text) || token.begin + token.text.size() != readEnd ||
        std::from_chars(token.text.data(), token.text.data() + token.text.size(), value).ec != std::errc{})
        return std::nullopt;
    return value;
}

// What reading one value found.
enum class Read {
    Value,     // a value, appended
    Nothing,   // bytes no reader knows, passed over
    Stop,      // the end, a closing bracket or a keyword that ends the value; left unread
};

class SyntaxReader {
public:
    // A reader that is not `writing` only finds whether anything would change.
    SyntaxReader(std::string_view text, size_t at, size_t limit, bool writing)
        : m_text(text.substr(0, limit)), m_at(at), m_writing(writing)
    {
    }

    Read Value(std::string& into, int depth);
    Token Next();
    void Unread(const Token& token) { m_at = token.begin; }

    bool changed = false;
    bool tooDeep = false;
    // The outermost dictionary's last /Length, when a direct integer.
    std::optional<uint64_t> length;

private:
    void SkipWhiteAndComments();
    Token LiteralString(size_t begin);
    Token HexString(size_t begin);
    // `outermost`: its entries are the object's own (a dictionary opened
    // where a key should stand lends its entries to the one around it).
    void Dictionary(std::string& into, int depth, bool outermost);
    void Entries(std::string& into, int depth, bool outermost, size_t keysFrom);
    void Array(std::string& into, int depth);
    std::string CleanName(std::string_view name);
    std::string CleanString(const Token& token);
    void ReferenceFollows(std::string& into);
    void Append(std::string& into, std::string_view piece) const;
    void NoteKey(std::string_view key, size_t keysFrom, std::string& into, size_t entryBegin);

    std::string_view m_text;
    size_t m_at = 0;
    bool m_writing = false;
    // The keys of the dictionaries being read, outermost first, with where
    // each entry stands in the text written. The room is fixed, so checking
    // allocates nothing; an object whose open dictionaries hold more keys is
    // no document's and is left alone, as one nested too deep is (comparing
    // only some keys would find other repeats once the first were gone).
    // Left unset (a reader is made for every object, and clearing 16 KiB
    // each time was most of the work on files of tiny objects): only the
    // first m_keyCount are ever read.
    struct KeyEntry {
        const char* keyData;
        size_t keySize;
        size_t begin;
        size_t end;
        std::string_view Key() const { return {keyData, keySize}; }
    };
    std::array<KeyEntry, 512> m_keys;
    size_t m_keyCount = 0;
};

// Tokens that would run together are kept apart by one blank.
void SyntaxReader::Append(std::string& into, std::string_view piece) const
{
    if (!m_writing)
        return;
    // The empty name "/" ends in a delimiter but runs into what follows too.
    if (!into.empty() && !piece.empty() && (pdf::IsPdfRegular(into.back()) || into.back() == '/') && pdf::IsPdfRegular(piece.front()))
        into += ' ';
    into += piece;
}

void SyntaxReader::SkipWhiteAndComments()
{
    while (m_at < m_text.size()) {
        if (pdf::IsPdfWhite(m_text[m_at])) {
            ++m_at;
        } else if (m_text[m_at] == '%') {
            while (m_at < m_text.size() && m_text[m_at] != '\r' && m_text[m_at] != '\n')
                ++m_at;
        } else {
            return;
        }
    }
}

Token SyntaxReader::Next()
{
    SkipWhiteAndComments();
    const size_t begin = m_at;
    if (m_at >= m_text.size() || !IsProcessRunning())
        return {Kind::End, begin, {}};
    const char c = m_text[m_at];
    const auto single = [&](Kind kind, size_t width) {
        m_at += width;
        return Token{kind, begin, m_text.substr(begin, width)};
    };
    switch (c) {
    case '(':
        return LiteralString(begin);
    case '<':
        if (m_at + 1 < m_text.size() && m_text[m_at + 1] == '<')
            return single(Kind::DictOpen, 2);
        return HexString(begin);
    case '>':
        if (m_at + 1 < m_text.size() && m_text[m_at + 1] == '>')
            return single(Kind::DictClose, 2);
        return single(Kind::Stray, 1);
    case '[':
        return single(Kind::ArrayOpen, 1);
    case ']':
        return single(Kind::ArrayClose, 1);
    case ')':
    case '{':
    case '}':
        return single(Kind::Stray, 1);
    default:
        break;
    }
    const bool name = c == '/';
    if (name)
        ++m_at;
    while (m_at < m_text.size() && pdf::IsPdfRegular(m_text[m_at]))
        ++m_at;
    return {name ? Kind::Name : Kind::Word, begin, m_text.substr(begin, m_at - begin)};
}

// Balanced parentheses, backslash escapes; one that runs to the end is
// closed there.
Token SyntaxReader::LiteralString(size_t begin)
{
    const size_t end = pdf::LiteralStringEnd(m_text, begin);
    m_at = end == std::string_view::npos ? m_text.size() : end;
    return {Kind::LiteralString, begin, m_text.substr(begin, m_at - begin)};
}

// Up to ">", or up to the first byte that is neither a hex digit nor white
// space, which is read again as a token of its own.
Token SyntaxReader::HexString(size_t begin)
{
    for (++m_at; m_at < m_text.size(); ++m_at) {
        const char c = m_text[m_at];
        if (c == '>') {
            ++m_at;
            break;
        }
        if (!pdf::IsPdfHexDigit(c) && !pdf::IsPdfWhite(c))
            break;
    }
    return {Kind::HexString, begin, m_text.substr(begin, m_at - begin)};
}

std::string SyntaxReader::CleanString(const Token& token)
{
    std::string_view text = token.text;
    if (token.kind == Kind::HexString) {
        if (!text.ends_with('>'))
            changed = true;
        if (!m_writing)
            return {};
        std::string hex = "<";
        for (char c : text.substr(1))
            if (pdf::IsPdfHexDigit(c))
                hex += c;
        hex += '>';
        return hex;
    }
    // An unclosed literal string: close each open parenthesis, leaving out a
    // last backslash that would escape the first of them.
    int open = 0;
    bool escaped = false;
    for (char c : text) {
        if (escaped)
            escaped = false;
        else if (c == '\\')
            escaped = true;
        else if (c == '(')
            ++open;
        else if (c == ')')
            --open;
    }
    if (open != 0)
        changed = true;
    if (!m_writing)
        return {};
    if (open == 0)
        return std::string(text);
    std::string closed(escaped ? text.substr(0, text.size() - 1) : text);
    closed.append(static_cast<size_t>(open), ')');
    return closed;
}

// A "#" that does not begin two hex digits stands for itself.
std::string SyntaxReader::CleanName(std::string_view name)
{
    std::string clean;
    for (size_t i = 0; i < name.size(); ++i) {
        const bool stray = name[i] == '#' && !(i + 2 < name.size() && pdf::IsPdfHexDigit(name[i + 1]) && pdf::IsPdfHexDigit(name[i + 2]));
        changed = changed || stray;
        if (m_writing)
            clean += stray ? std::string_view("#23") : name.substr(i, 1);
    }
    return clean;
}

// After an unsigned integer: "G R" makes it a reference, appended to `into`.
void SyntaxReader::ReferenceFollows(std::string& into)
{
    const size_t before = m_at;
    const Token generation = Next();
    if (generation.kind == Kind::Word && pdf::IsPdfDigits(generation.text)) {
        const Token r = Next();
        if (r.kind == Kind::Word && r.text == "R") {
            Append(into, generation.text);
            Append(into, "R");
            return;
        }
    }
    m_at = before;
}

Read SyntaxReader::Value(std::string& into, int depth)
{
    const Token token = Next();
    switch (token.kind) {
    case Kind::End:
        return Read::Stop;
    case Kind::DictClose:
    case Kind::ArrayClose:
        Unread(token);
        return Read::Stop;
    case Kind::Stray:
        changed = true;
        return Read::Nothing;
    case Kind::Name:
        Append(into, CleanName(token.text));
        return Read::Value;
    case Kind::LiteralString:
    case Kind::HexString:
        Append(into, CleanString(token));
        return Read::Value;
    case Kind::DictOpen:
    case Kind::ArrayOpen:
        if (depth >= kMaxDepth) {
            tooDeep = true;
            return Read::Stop;
        }
        if (token.kind == Kind::DictOpen)
            Dictionary(into, depth + 1, depth == 0);
        else
            Array(into, depth + 1);
        return Read::Value;
    case Kind::Word:
        break;
    }
    if (EndsValue(token.text)) {
        Unread(token);
        return Read::Stop;
    }
    if (token.text == "true" || token.text == "false" || token.text == "null") {
        Append(into, token.text);
        return Read::Value;
    }
    if (IsNumber(token.text)) {
        Append(into, token.text);
        if (pdf::IsPdfDigits(token.text))
            ReferenceFollows(into);
        return Read::Value;
    }
    changed = true;
    return Read::Nothing;
}

// A key whose value was lost is left out with it; so is whatever stands
// where a key should, save a dictionary: its entries are this one's, as
// readers take "<< << /Type /Page ... >>" for the page's dictionary.
void SyntaxReader::Dictionary(std::string& into, int depth, bool outermost)
{
    into += "<<";
    const size_t keysFrom = m_keyCount;
    Entries(into, depth, outermost, keysFrom);
    m_keyCount = keysFrom;
    into += ">>";
}

// The entries up to the closing ">>", into the dictionary whose keys begin
// at `keysFrom`.
void SyntaxReader::Entries(std::string& into, int depth, bool outermost, size_t keysFrom)
{
    while (!tooDeep) {
        const Token token = Next();
        if (token.kind == Kind::DictClose)
            break;
        if (token.kind == Kind::End || (token.kind == Kind::Word && EndsValue(token.text))) {
            Unread(token);
            changed = true;
            break;
        }
        changed = changed || token.kind != Kind::Name;
        if (token.kind == Kind::Name) {
            std::string value;
            const Token first = Next();
            Unread(first);
            if (Value(value, depth) == Read::Value) {
                // The last /Length is the one the repeats leave standing.
                if (outermost && SameName(token.text, "/Length"))
                    length = DirectInteger(first, m_at);
                const size_t entryBegin = into.size();
                Append(into, CleanName(token.text));
                Append(into, value);
                NoteKey(token.text, keysFrom, into, entryBegin);
            } else {
                changed = true;
            }
        } else if (token.kind == Kind::DictOpen && depth < kMaxDepth) {
            Entries(into, depth + 1, outermost, keysFrom);
        } else if (token.kind == Kind::DictOpen || token.kind == Kind::ArrayOpen) {
            Unread(token);
            std::string inner;
            Value(inner, depth);
        }
    }
}

// Readers take a key's last value (MuPDF and qpdf alike), and a strict one
// warns of the repeat: an earlier entry of the key in the dictionary whose
// keys begin at `keysFrom` is left out. There is at most one: each earlier
// repeat was left out when it came.
void SyntaxReader::NoteKey(std::string_view key, size_t keysFrom, std::string& into, size_t entryBegin)
{
    const auto first = m_keys.begin() + static_cast<std::ptrdiff_t>(keysFrom);
    const auto last = m_keys.begin() + static_cast<std::ptrdiff_t>(m_keyCount);
    const auto earlier = std::find_if(first, last, [key](const KeyEntry& entry) { return SameName(entry.Key(), key); });
    if (earlier != last) {
        changed = true;
        const size_t removed = earlier->end - earlier->begin;
        if (m_writing)
            into.erase(earlier->begin, removed);
        for (auto later = earlier + 1; later != last; ++later) {
            later->begin -= removed;
            later->end -= removed;
        }
        entryBegin -= removed;
        std::move(earlier + 1, last, earlier);
        --m_keyCount;
    }
    if (m_keyCount == m_keys.size()) {
        tooDeep = true;
        return;
    }
    m_keys[m_keyCount++] = {key.data(), key.size(), entryBegin, into.size()};
}

// An array that meets ">>" or the end was cut: it closes there.
void SyntaxReader::Array(std::string& into, int depth)
{
    into += '[';
    while (!tooDeep) {
        const Token token = Next();
        if (token.kind == Kind::ArrayClose)
            break;
        Unread(token);
        if (token.kind == Kind::End || token.kind == Kind::DictClose ||
            (token.kind == Kind::Word && EndsValue(token.text))) {
            changed = true;
            break;
        }
        std::string value;
        if (Value(value, depth) == Read::Value)
            Append(into, value);
    }
    into += ']';
}

// Where "N G obj" ends, or 0 when the text does not begin so.
size_t AfterObjectHeader(std::string_view text)
{
    size_t at = 0;
    const auto skipWhite = [&] {
        const size_t from = at;
        while (at < text.size() && pdf::IsPdfWhite(text[at]))
            ++at;
        return at > from;
    };
    const auto digits = [&] {
        const size_t from = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
        return at > from;
    };
    skipWhite();
    if (!digits() || !skipWhite() || !digits() || !skipWhite() || text.substr(at, 3) != "obj")
        return 0;
    at += 3;
    return at == text.size() || !pdf::IsPdfRegular(text[at]) ? at : 0;
}

// Where the stream's "endstream" stands: where a direct /Length lands, else
// the last in the text (a stream whose next object lost its header holds
// that one's data too).
size_t EndstreamAt(std::string_view text, size_t streamAt, std::optional<uint64_t> length)
{
    if (length) {
        size_t data = streamAt + 6;
        if (data < text.size() && text[data] == '\r')
            ++data;
        if (data < text.size() && text[data] == '\n')
            ++data;
        if (*length <= text.size() - data) {
            const size_t at = text.find_first_not_of(" \t\r\n\f", data + *length);
            if (at != std::string_view::npos && text.substr(at, 9) == "endstream")
                return at;
        }
    }
    return text.rfind("endstream");
}

// One reading of an object's value and of what follows it.
struct ObjectReading {
    bool changed = false;
    bool tooDeep = false;
    std::string value;   // when written
    pdf::ValueShape shape;
};

// `limit`: where the keyword "stream" that begins stream data stands, or the text's end.
ObjectReading ReadObject(std::string_view text, size_t headerEnd, size_t limit, bool writing)
{
    ObjectReading reading;
    pdf::ValueShape& shape = reading.shape;
    shape.streamAt = limit;
    shape.stream = limit < text.size();
    SyntaxReader reader(text, headerEnd, limit, writing);
    Read read = Read::Nothing;
    while (read == Read::Nothing) {
        const Token first = reader.Next();
        shape.dictionary = first.kind == Kind::DictOpen;
        reader.Unread(first);
        read = reader.Value(reading.value, 0);
    }
    if (read == Read::Stop) {
        reading.value = "null";
        reader.changed = true;
    }
    // After the value: "endobj", or the keyword "stream" (where the reader's
    // text ends, or on the same line as the data); whatever else stands
    // between is left out.
    for (Token token = reader.Next(); token.kind != Kind::End; token = reader.Next()) {
        if (!shape.stream && token.kind == Kind::Word && token.text == "stream") {
            shape.stream = true;
            shape.streamAt = token.begin;
            break;
        }
        if (!shape.stream && token.kind == Kind::Word && token.text == "endobj") {
            shape.endobj = token.begin;
            break;
        }
        reader.changed = true;
    }
    reading.changed = reader.changed;
    reading.tooDeep = reader.tooDeep;
    shape.length = reader.length;
    return reading;
}

// The first reading only checks: by byte classes where the value is plainly
// whole, else by the tokeniser.
ObjectReading CheckedReading(std::string_view text, size_t headerEnd, size_t limit, bool tokenised)
{
    if (!tokenised)
        if (const auto shape = pdf::WholeValueShape(text, headerEnd, limit))
            return {false, false, {}, *shape};
    return ReadObject(text, headerEnd, limit, false);
}

}  // namespace

namespace pdf {

std::optional<std::string> SyntaxMended(std::string_view text)
{
    const size_t headerEnd = AfterObjectHeader(text);
    if (headerEnd == 0)
        return std::nullopt;
    const size_t limit = TextBeforeStreamData(text).size();
    const ObjectReading checked = CheckedReading(text, headerEnd, limit, false);
    if (checked.tooDeep)
        return std::nullopt;
    const ValueShape& shape = checked.shape;
    // From "stream" or "endobj" on the text stays, up to a missing or
    // misplaced "endobj" after the last "endstream".
    std::string_view kept;
    bool endobjAdded = false;
    if (shape.stream) {
        const size_t endstream = EndstreamAt(text, shape.streamAt, shape.length);
        kept = text.substr(shape.streamAt);
        if (endstream != std::string_view::npos && endstream > shape.streamAt) {
            const size_t after = text.find_first_not_of(" \t\r\n\f", endstream + 9);
            if (after == std::string_view::npos || text.substr(after, 6) != "endobj") {
                kept = text.substr(shape.streamAt, endstream + 9 - shape.streamAt);
                endobjAdded = true;
            }
        }
    } else if (shape.endobj) {
        kept = text.substr(*shape.endobj);
    } else {
        endobjAdded = true;
    }
    if (!(checked.changed || endobjAdded) || (shape.stream && !shape.dictionary))
        return std::nullopt;
    const ObjectReading written = ReadObject(text, headerEnd, limit, true);
    if (!IsProcessRunning())
        return std::nullopt;
    std::string mended(text.substr(0, headerEnd));
    mended += '\n';
    mended += written.value;
    mended += '\n';
    mended += kept;
    if (endobjAdded)
        mended += shape.stream ? "\nendobj\n" : "endobj\n";
    return mended;
}

bool ClosesWhereCut(std::string_view text)
{
    const size_t headerEnd = AfterObjectHeader(text);
    if (headerEnd == 0 || TextBeforeStreamData(text).size() < text.size())
        return false;
    // Only whole entries may stay: the cut falls between the outer
    // dictionary's entries, after a value nothing could lengthen (a
    // reference, a closed array or dictionary). A number, name or string
    // there may be part of what the cut took, and a nested value or array
    // cut part-way would stand for more than survives (a widths table that
    // lost its end).
    SyntaxReader reader(text, headerEnd, text.size(), false);
    Token token = reader.Next();
    if (token.kind != Kind::DictOpen)
        return false;
    int depth = 1;
    Kind last = token.kind;
    std::string_view lastText;
    for (token = reader.Next(); token.kind != Kind::End; token = reader.Next()) {
        if (token.kind == Kind::Word && EndsValue(token.text))
            return false;
        if (depth == 0)
            continue;   // after the value: left out by the mending
        if (token.kind == Kind::DictOpen || token.kind == Kind::ArrayOpen)
            ++depth;
        else if (token.kind == Kind::DictClose || token.kind == Kind::ArrayClose)
            --depth;
        if (token.kind != Kind::Stray) {
            last = token.kind;
            lastText = token.text;
        }
    }
    const bool wholeEntry = last == Kind::DictClose || last == Kind::ArrayClose || lastText == "R";
    return depth == 0 || (depth == 1 && wholeEntry);
}

std::optional<ValueShape> WholeShape(std::string_view text, bool tokenised)
{
    const size_t headerEnd = AfterObjectHeader(text);
    if (headerEnd == 0)
        return std::nullopt;
    const ObjectReading checked = CheckedReading(text, headerEnd, TextBeforeStreamData(text).size(), tokenised);
    if (checked.changed || checked.tooDeep)
        return std::nullopt;
    return checked.shape;
}

}  // namespace pdf
