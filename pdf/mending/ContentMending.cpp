#include "pdf/mending/ContentMending.h"

#include "pdf/syntax/ByteText.h"
#include "pdf/syntax/ContentSyntax.h"
#include "pdf/encryption/FileKey.h"
#include "pdf/streams/FlateData.h"
#include "pdf/encryption/ObjectCipher.h"
#include "pdf/syntax/ObjectHeaders.h"
#include "pdf/syntax/PdfCharacters.h"
#include "pdf/syntax/PdfDictionary.h"
#include "runstate/RecoveryJob.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace {

// A page's content list, or a font's glyph procedures, is no longer than this.
constexpr size_t kMaxListBytes = size_t{1} << 20;

// Every "N G R" in `text`, handed to `note`.
template <typename Note>
void EachReference(std::string_view text, Note note)
{
    for (size_t r = text.find('R'); r != std::string_view::npos; r = text.find('R', r + 1)) {
        if (r + 1 < text.size() && pdf::IsPdfRegular(text[r + 1]))
            continue;
        size_t at = r;
        const auto back = [&](auto accepts) {
            const size_t from = at;
            while (at > 0 && accepts(text[at - 1]))
                --at;
            return at < from;
        };
        if (back(pdf::IsPdfWhite) && back(pdf::IsPdfDigit) && back(pdf::IsPdfWhite) && back(pdf::IsPdfDigit))
            note(pdf::LeadingNumber(text.substr(at)));
    }
}

// The value after a key at `at`: up to the "]" or ">>" that closes a list or
// dictionary, or the one reference that stands there.
std::string_view ValueAfter(std::string_view source, size_t at)
{
    while (at < source.size() && pdf::IsPdfWhite(source[at]))
        ++at;
    const std::string_view rest = source.substr(at, kMaxListBytes);
    const char* close = rest.starts_with('[') ? "]" : rest.starts_with("<<") ? ">>" : nullptr;
    if (close == nullptr) {
        const size_t r = rest.find('R');
        return rest.substr(0, r == std::string_view::npos || r > 24 ? 0 : r + 1);
    }
    const size_t end = rest.find(close);
    return end == std::string_view::npos ? std::string_view{} : rest.substr(0, end);
}

// The name a dictionary entry's value gives, without brackets around it.
std::string_view OnlyName(std::string_view value)
{
    if (value.starts_with('[') && value.ends_with(']'))
        value = value.substr(1, value.size() - 2);
    while (!value.empty() && pdf::IsPdfWhite(value.front()))
        value.remove_prefix(1);
    while (!value.empty() && pdf::IsPdfWhite(value.back()))
        value.remove_suffix(1);
    return value;
}

// Flate data with a predictor would have to be predicted again.
bool Predicted(const pdf::Dictionary& dictionary)
{
    const pdf::DictionaryEntry* parms = dictionary.Find("/DecodeParms");
    if (parms == nullptr)
        return false;
    const size_t at = parms->value.find("/Predictor");
    return at != std::string_view::npos && pdf::LeadingNumber(parms->value.substr(at + 10)) > 1;
}

}  // namespace

namespace pdf {

ContentMending::ContentMending(std::string_view source, SourceFacts facts) : m_source(source), m_facts(facts) {}

ContentMending::~ContentMending() = default;

// Page contents and glyph procedures are known only by what names them,
// found once for the source; forms and tiling patterns by their own entries.
// The pieces of a page's content in several streams are left as they stand.
void ContentMending::NoteContentNumbers()
{
    m_numbersNoted = true;
    // What a reference alone names may be an array or a dictionary object
    // whose members are the streams.
    std::unordered_set<int32_t> contentLists;
    std::unordered_set<int32_t> glyphDictionaries;
    // Both keys in one pass over the source: they begin alike, and what
    // they name goes into sets, whatever the order they are met in.
    constexpr std::string_view kContents = "/Contents";
    constexpr std::string_view kCharProcs = "/CharProcs";
    const KeywordPlaces names = PlacesIn(m_facts, m_source, "/C");
    for (size_t at = names.First(); at != std::string_view::npos && IsProcessRunning(); at = names.First(at + 2)) {
        const std::string_view rest = m_source.substr(at);
        const bool contents = rest.starts_with(kContents);
        if (!contents && !rest.starts_with(kCharProcs))
            continue;
        const size_t after = at + (contents ? kContents : kCharProcs).size();
        if (after < m_source.size() && IsPdfRegular(m_source[after]))
            continue;
        const std::string_view value = ValueAfter(m_source, after);
        std::vector<int32_t> named;
        EachReference(value, [&named](int32_t number) { named.push_back(number); });
        if (named.size() == 1 && !value.starts_with('[') && !value.starts_with("<<"))
            (contents ? contentLists : glyphDictionaries).insert(named.front());
        NoteMembers(contents, named);
    }
    if (!contentLists.empty() || !glyphDictionaries.empty())
        NoteIndirectMembers(contentLists, glyphDictionaries);
}

// A page's content in several streams is one content cut in pieces
// anywhere, even inside a string: no piece reads alone.
void ContentMending::NoteMembers(bool pageContent, const std::vector<int32_t>& named)
{
    const bool pieces = pageContent && named.size() > 1;
    for (const int32_t number : named)
        (pieces ? m_contentPieces : m_contentNumbers).insert(number);
}

// One more search, for the headers of the objects named so: an array a
// /Contents names lists the page's content streams, a dictionary (not a
// stream's) that /CharProcs names the glyph procedures.
void ContentMending::NoteIndirectMembers(const std::unordered_set<int32_t>& contentLists,
                                         const std::unordered_set<int32_t>& glyphDictionaries)
{
    constexpr size_t kHeaderReach = 24;
    const KeywordPlaces headers = PlacesIn(m_facts, m_source, kHeaderKeyword);
    for (size_t keyword = headers.First(); keyword != std::string_view::npos && IsProcessRunning();
         keyword = headers.First(keyword + kHeaderKeyword.size())) {
        const size_t from = keyword > kHeaderReach ? keyword - kHeaderReach : 0;
        const std::string_view line = m_source.substr(from, keyword + kHeaderKeyword.size() - from);
        const size_t gap = HeaderGapAt(line, keyword - from);
        if (gap == std::string_view::npos || gap == 0 || !IsPdfDigit(line[gap - 1]))
            continue;
        size_t digits = gap;
        while (digits > 0 && IsPdfDigit(line[digits - 1]))
            --digits;
        const int32_t number = LeadingNumber(line.substr(digits));
        const bool list = contentLists.contains(number);
        if (!list && !glyphDictionaries.contains(number))
            continue;
        const size_t valueAt = keyword + kHeaderKeyword.size();
        const std::string_view value = ValueAfter(m_source, valueAt);
        std::vector<int32_t> named;
        if (list && value.starts_with('[')) {
            EachReference(value, [&named](int32_t member) { named.push_back(member); });
        } else if (!list && value.starts_with("<<")) {
            size_t next = static_cast<size_t>(value.data() - m_source.data()) + value.size() + 2;   // past ">>"
            while (next < m_source.size() && IsPdfWhite(m_source[next]))
                ++next;
            if (m_source.substr(std::min(next, m_source.size()), 6) == "stream")
                continue;   // a stream's dictionary
            EachReference(value, [&named](int32_t member) { named.push_back(member); });
        }
        NoteMembers(list, named);
    }
}

bool ContentMending::IsContent(int32_t number, const Dictionary& dictionary) const
{
    if (const DictionaryEntry* subtype = dictionary.Find("/Subtype"))
        return subtype->value == "/Form";
    if (const DictionaryEntry* pattern = dictionary.Find("/PatternType"))
        return pattern->value == "1";
    return m_contentNumbers.contains(number) && !m_contentPieces.contains(number) &&
           dictionary.Find("/Type") == nullptr;
}

// The key the password at hand opens, tried once for the source.
void ContentMending::TryCipher()
{
    m_cipherTried = true;
    if (const auto dictionary = ReadEncryptionDictionary(m_source))
        if (auto key = DeriveFileKey(*dictionary, TheRecoveryJob().m_strPassword))
            m_cipher = std::make_unique<ObjectCipher>(*dictionary, std::move(*key));
}

void ContentMending::PrepareForecasts()
{
    if (!m_numbersNoted)
        NoteContentNumbers();
    if (m_facts.encrypted && !m_cipherTried)
        TryCipher();
}

std::optional<std::string> ContentMending::Mended(std::string_view text, StreamMending& streams,
                                                  ContentForecast* forecast)
{
    std::optional<std::string> mended;
    if (forecast != nullptr && forecast->text.data() == text.data() && forecast->text.size() == text.size() &&
        streams.DrawInflated(forecast->ledger)) {
        mended = std::move(forecast->mended);
    } else {
        const WholeInflater inflate = [&streams](std::string_view data) { return streams.InflatedWhole(data); };
        Reading reading = MendedBy(text, inflate);
        // What is read once is read at the first object that needs it.
        if (reading.lacks == Lacks::Numbers) {
            NoteContentNumbers();
            reading = MendedBy(text, inflate);
        }
        if (reading.lacks == Lacks::Cipher) {
            TryCipher();
            reading = MendedBy(text, inflate);
        }
        mended = std::move(reading.mended);
    }
    if (mended)
        ++m_mended;
    return mended;
}

std::optional<ContentForecast> ContentMending::Forecast(std::string_view text) const
{
    ContentForecast forecast{text, std::nullopt, {}};
    Reading reading = MendedBy(text, [&forecast](std::string_view data) {
        return StreamMending::InflatedWholeBy(data, [&forecast](std::string_view bytes, bool keep) {
            return StreamMending::InflatedAhead(bytes, keep, forecast.ledger);
        });
    });
    if (reading.lacks != Lacks::Nothing)
        return std::nullopt;
    forecast.mended = std::move(reading.mended);
    return forecast;
}

// The reading stops before anything is inflated when it lacks what is read
// once for the source.
ContentMending::Reading ContentMending::MendedBy(std::string_view text, const WholeInflater& inflateWhole) const
{
    const std::string_view head = TextBeforeStreamData(text);
    const size_t lineEnd = head.size() + 6;
    if (lineEnd >= text.size() || !IsProcessRunning())
        return {};
    if (!m_numbersNoted)
        return {std::nullopt, Lacks::Numbers};
    const int32_t number = LeadingNumber(text.substr(0, 24));
    const Dictionary dictionary = ReadObjectDictionary(head);
    if (!IsContent(number, dictionary))
        return {};
    const size_t start = text.substr(lineEnd, 2) == "\r\n" ? lineEnd + 2 : lineEnd + 1;
    const size_t endstream = text.rfind("endstream");
    if (endstream == std::string_view::npos || endstream < start)
        return {};
    // Where a direct /Length lands the data ends there; else before the
    // line end that precedes "endstream".
    size_t dataEnd = endstream;
    const DictionaryEntry* length = dictionary.Find("/Length");
    uint64_t value = 0;
    const bool direct = length != nullptr && !length->value.empty() &&
                        std::from_chars(length->value.data(), length->value.data() + length->value.size(), value)
                                .ptr == length->value.data() + length->value.size();
    const auto declared = direct ? std::optional<uint64_t>(value) : std::nullopt;
    if (declared && *declared <= endstream - start &&
        text.find_first_not_of(" \t\r\n\f", start + *declared) == endstream) {
        dataEnd = start + static_cast<size_t>(*declared);
    } else if (dataEnd >= start + 2 && text.substr(dataEnd - 2, 2) == "\r\n") {
        dataEnd -= 2;
    } else if (dataEnd > start && (text[dataEnd - 1] == '\n' || text[dataEnd - 1] == '\r')) {
        --dataEnd;
    }

    bool flate = false;
    if (const DictionaryEntry* filter = dictionary.Find("/Filter")) {
        const std::string_view name = OnlyName(filter->value);
        if ((name != "/FlateDecode" && name != "/Fl") || Predicted(dictionary))
            return {};
        flate = true;
    }
    const int32_t generation = pdf::HeaderGeneration(text);
    std::string_view data = text.substr(start, dataEnd - start);
    std::optional<std::string> plain;
    if (m_facts.encrypted && !m_cipherTried)
        return {std::nullopt, Lacks::Cipher};
    const ObjectCipher* cipher = m_facts.encrypted ? m_cipher.get() : nullptr;
    if (m_facts.encrypted) {
        if (cipher == nullptr || !(plain = cipher->DecryptStream(number, generation, data)))
            return {};
        data = *plain;
    }
    std::optional<std::string> inflated;
    if (flate) {
        if (!(inflated = inflateWhole(data)))
            return {};
        data = *inflated;
    }
    std::optional<std::string> content = ContentMended(data);
    if (!content)
        return {};
    std::string newData = flate ? Deflate(*content) : std::move(*content);
    if (cipher != nullptr) {
        auto encrypted = cipher->EncryptStream(number, generation, newData);
        if (!encrypted)
            return {};
        newData = std::move(*encrypted);
    }
    std::optional<std::string> out = HeadWithLength(head, newData.size());
    if (!out)
        return {};
    *out += "stream";
    *out += text.substr(lineEnd, start - lineEnd);
    *out += newData;
    *out += text.substr(dataEnd);
    return {std::move(out)};
}

}  // namespace pdf
