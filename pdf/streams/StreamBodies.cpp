#include "pdf/streams/StreamBodies.h"

#include "pdf/syntax/SourceKeywords.h"
#include "pdf/syntax/ObjectNumberRange.h"
#include "pdf/syntax/PdfCharacters.h"
#include "pdf/syntax/PdfDictionary.h"
#include "runstate/RecoveryJob.h"

#include <algorithm>
#include <string>

namespace {

// A search ahead looks at this much of the source between polls of the
// running flag.
constexpr uint64_t kSearchChunk = uint64_t{1} << 20;
// "N 0 obj", the value and "endobj" of a length object fit in this.
constexpr size_t kLengthObjectSpan = 96;

size_t SkipWhite(std::string_view text, size_t at)
{
    while (at < text.size() && pdf::IsPdfWhite(text[at]))
        ++at;
    return at;
}

// A value of plain decimal digits (at most 18 of them); nullopt otherwise.
std::optional<uint64_t> PlainInteger(std::string_view value)
{
    if (value.empty() || value.size() > 18 || !std::all_of(value.begin(), value.end(), pdf::IsPdfDigit))
        return std::nullopt;
    uint64_t number = 0;
    for (char c : value)
        number = number * 10 + static_cast<uint64_t>(c - '0');
    return number;
}

struct LengthEntry {
    uint64_t value = 0;           // the length, when direct
    int32_t lengthObject = 0;     // the number of the object that holds it, when indirect
};

std::optional<LengthEntry> ReadLength(std::string_view head)
{
    const pdf::Dictionary dictionary = pdf::ReadObjectDictionary(head);
    const pdf::DictionaryEntry* length = dictionary.Find("/Length");
    if (length == nullptr)
        return std::nullopt;
    if (const auto direct = PlainInteger(length->value))
        return LengthEntry{*direct, 0};
    const int32_t number = pdf::ReferencedNumber(length->value);
    if (!pdf::IsObjectNumber(number))
        return std::nullopt;
    return LengthEntry{0, number};
}

bool IsLineStart(std::string_view bytes, uint64_t at)
{
    return at == 0 || bytes[at - 1] == '\n' || bytes[at - 1] == '\r';
}

// A line this long before a keyword is not looked through for a comment.
constexpr size_t kCommentLookBack = 256;

// True when a comment holds `at`: a "%" outside any string stands before
// it on its line ("/CheckSum 10 0 R % not a stream" names no stream data).
bool InComment(std::string_view bytes, size_t at)
{
    size_t line = at;
    while (line > 0 && at - line < kCommentLookBack && bytes[line - 1] != '\n' && bytes[line - 1] != '\r')
        --line;
    int strings = 0;
    for (size_t i = line; i < at; ++i) {
        const char c = bytes[i];
        if (c == '\\' && strings > 0)
            ++i;
        else if (c == '(')
            ++strings;
        else if (c == ')' && strings > 0)
            --strings;
        else if (c == '%' && strings == 0)
            return true;
    }
    return false;
}

}  // namespace

namespace pdf {

std::string_view TextBeforeStreamData(std::string_view text)
{
    for (size_t at = text.find("stream"); at != std::string_view::npos; at = text.find("stream", at + 1)) {
        const bool keywordStart = at > 0 && (pdf::IsPdfWhite(text[at - 1]) || text[at - 1] == '>');
        const size_t end = at + 6;
        if (keywordStart && (end == text.size() || text[end] == '\r' || text[end] == '\n') && !InComment(text, at))
            return text.substr(0, at);
    }
    return text;
}

bool EndsWithStreamKeyword(std::string_view line)
{
    constexpr std::string_view keyword = "stream";
    if (!line.ends_with(keyword))
        return false;
    const size_t at = line.size() - keyword.size();
    return (at == 0 || pdf::IsPdfWhite(line[at - 1]) || line[at - 1] == '>') && !InComment(line, at);
}

size_t NextStreamKeyword(std::string_view bytes, size_t from, const SourceKeywords* found)
{
    const KeywordPlaces keywords = PlacesOf(found, bytes, "stream");
    for (size_t at = keywords.First(from); at != std::string_view::npos; at = keywords.First(at + 1)) {
        const size_t lineEnd = at + 6;
        if (lineEnd < bytes.size() && (bytes[lineEnd] == '\r' || bytes[lineEnd] == '\n') &&
            EndsWithStreamKeyword(bytes.substr(0, lineEnd)))
            return at;
    }
    return std::string_view::npos;
}

bool IsStructureStream(std::string_view head)
{
    // The type's value is the text's own bytes: without them no dictionary is read.
    if (head.find("/ObjStm") == std::string_view::npos && head.find("/XRef") == std::string_view::npos)
        return false;
    const Dictionary dictionary = ReadObjectDictionary(head);
    const DictionaryEntry* type = dictionary.Find("/Type");
    return type != nullptr && (type->value == "/ObjStm" || type->value == "/XRef");
}

StreamBodies::StreamBodies(std::string_view bytes) : m_bytes(bytes), m_searchAllowance(bytes.size()) {}

void StreamBodies::NoteHeader(int32_t number, uint64_t offset)
{
    if (!IsObjectNumber(number))
        return;
    const bool far = offset >= UINT32_MAX;
    m_headers.Set(number, far ? UINT32_MAX : static_cast<uint32_t>(offset));
    if (far)
        m_farHeaders.insert_or_assign(number, offset);
    else if (!m_farHeaders.empty())
        m_farHeaders.erase(number);
}

std::optional<uint64_t> StreamBodies::LastHeader(int32_t number) const
{
    if (const uint32_t near = m_headers.Get(number); near != UINT32_MAX)
        return near;
    const auto far = m_farHeaders.find(number);
    return far == m_farHeaders.end() ? std::nullopt : std::optional<uint64_t>(far->second);
}

std::optional<uint64_t> StreamBodies::MeasuredDataEnd(uint64_t objectBegin, uint64_t lineEnd)
{
    const auto data = MeasuredData(objectBegin, lineEnd);
    return data ? std::optional<uint64_t>(data->end) : std::nullopt;
}

std::optional<StreamBodies::Data> StreamBodies::MeasuredData(uint64_t objectBegin, uint64_t lineEnd)
{
    const uint64_t size = m_bytes.size();
    if (lineEnd >= size)
        return std::nullopt;
    // The data begins after the keyword's line end: CR CR LF (a CR LF after a
    // text-mode transfer), CR LF, LF or a lone CR.
    uint64_t begins[2] = {0, lineEnd + 1};
    if (m_bytes.substr(lineEnd, 3) == "\r\r\n")
        begins[0] = lineEnd + 3;
    if (m_bytes.substr(lineEnd, 2) == "\r\n")
        begins[1] = lineEnd + 2;
    std::optional<Data> landed;
    FirstLengthThat(objectBegin, lineEnd, [this, size, &begins, &landed](uint64_t value) {
        for (const uint64_t begin : begins) {
            if (begin == 0 || begin > size || value > size - begin)
                continue;
            const size_t after = SkipWhite(m_bytes, static_cast<size_t>(begin + value));
            if (m_bytes.substr(after, 9) == "endstream") {
                landed = Data{begin, begin + value};
                return true;
            }
        }
        return false;
    });
    return landed;
}

std::optional<uint64_t> StreamBodies::FirstLengthThat(uint64_t objectBegin, uint64_t lineEnd,
                                                      const std::function<bool(uint64_t)>& accepts)
{
    if (objectBegin >= lineEnd || lineEnd >= m_bytes.size())
        return std::nullopt;
    // A head that holds "endobj" is not one object's header and dictionary.
    const std::string_view head = m_bytes.substr(objectBegin, lineEnd - objectBegin);
    const auto length = head.find("endobj") == std::string_view::npos ? ReadLength(head) : std::nullopt;
    if (!length)
        return std::nullopt;
    if (length->lengthObject == 0)
        return accepts(length->value) ? std::optional<uint64_t>(length->value) : std::nullopt;

    if (const auto seen = LastHeader(length->lengthObject))
        if (const auto value = LengthObjectValue(*seen); value && accepts(*value))
            return value;
    for (auto header = FindHeaderAhead(length->lengthObject, lineEnd); header;
         header = FindHeaderAhead(length->lengthObject, *header + 1))
        if (const auto value = LengthObjectValue(*header); value && accepts(*value))
            return value;
    return std::nullopt;
}

// "N 0 obj", a plain integer, "endobj": the integer.
std::optional<uint64_t> StreamBodies::LengthObjectValue(uint64_t header) const
{
    const std::string_view text = m_bytes.substr(header, kLengthObjectSpan);
    const size_t obj = text.find(" obj");
    if (obj == std::string_view::npos)
        return std::nullopt;
    const size_t begin = SkipWhite(text, obj + 4);
    size_t end = begin;
    while (end < text.size() && pdf::IsPdfDigit(text[end]))
        ++end;
    const auto value = PlainInteger(text.substr(begin, end - begin));
    if (!value || text.substr(SkipWhite(text, end), 6) != "endobj")
        return std::nullopt;
    return value;
}

std::optional<uint64_t> StreamBodies::FindHeaderAhead(int32_t number, uint64_t from)
{
    if (m_absentAhead.contains(number))
        return std::nullopt;
    const std::string needle = std::to_string(number) + " 0 obj";
    const uint64_t size = m_bytes.size();
    while (from < size && m_searchAllowance > 0 && IsProcessRunning()) {
        const uint64_t span = std::min({kSearchChunk, m_searchAllowance, size - from});
        // The window reaches past the span by the needle's length less one,
        // so that a header across two spans is found.
        const std::string_view window = m_bytes.substr(from, span + needle.size() - 1);
        for (size_t at = window.find(needle); at != std::string_view::npos; at = window.find(needle, at + 1)) {
            if (at < span && IsLineStart(m_bytes, from + at)) {
                // Only what was read counts: the length object usually
                // follows its stream closely.
                m_searchAllowance -= at;
                return from + at;
            }
        }
        m_searchAllowance -= span;
        from += span;
    }
    if (from >= size)
        m_absentAhead.insert(number);
    return std::nullopt;
}

}  // namespace pdf
