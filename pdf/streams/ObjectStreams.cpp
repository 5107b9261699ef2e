#include "pdf/streams/ObjectStreams.h"

#include "pdf/syntax/SourceKeywords.h"
#include "pdf/syntax/ByteSearch.h"
#include "pdf/syntax/ByteText.h"
#include "pdf/encryption/Ciphers.h"
#include "pdf/encryption/FileKey.h"
#include "pdf/streams/FlateData.h"
#include "pdf/encryption/ObjectCipher.h"
#include "pdf/syntax/PdfCharacters.h"
#include "pdf/syntax/PdfStrings.h"
#include "pdf/streams/StreamBodies.h"
#include "runstate/RecoveryJob.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// The engines' offsets are 32-bit; the ceiling keeps well below that.
constexpr uint64_t kExpansionCeiling = uint64_t{2} << 30;
constexpr uint64_t kExpansionFloor = uint64_t{1} << 20;
constexpr uint64_t kExpansionFactor = 64;
// A stream never inflates beyond this: guards against compression bombs.
constexpr uint64_t kMaxDecodedStream = 256ull << 20;

// Set once before any work, read by the engines' threads.
std::atomic<uint64_t> g_expansionMost{kExpansionCeiling};

bool IsDelimiter(char c)
{
    return pdf::IsPdfWhite(c) || c == '/' || c == '<' || c == '>' || c == '[' || c == ']' || c == '(' || c == ')';
}

// Position just after name `key` (e.g. "/First") in `dict`, where the name
// is followed by a delimiter, or npos.
size_t FindKey(std::string_view dict, std::string_view key)
{
    for (size_t at = dict.find(key); at != std::string_view::npos; at = dict.find(key, at + 1)) {
        const size_t end = at + key.size();
        if (end >= dict.size() || IsDelimiter(dict[end]))
            return end;
    }
    return std::string_view::npos;
}

size_t SkipWhite(std::string_view text, size_t at)
{
    while (at < text.size() && pdf::IsPdfWhite(text[at]))
        ++at;
    return at;
}

// A non-negative decimal integer at `at` (after white space); nullopt when none.
std::optional<uint64_t> ReadInteger(std::string_view text, size_t& at)
{
    at = SkipWhite(text, at);
    uint64_t value = 0;
    size_t digits = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 18) {
        value = value * 10 + static_cast<uint64_t>(text[at] - '0');
        ++at;
        ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    return value;
}

std::optional<uint64_t> IntegerEntry(std::string_view dict, std::string_view key)
{
    size_t at = FindKey(dict, key);
    if (at == std::string_view::npos)
        return std::nullopt;
    return ReadInteger(dict, at);
}

// The value of an entry as text, for the entries carried into a trailer:
// a reference ("1 0 R") or a bracketed array ("[<..><..>]"); empty when absent
// or not readable.
std::string_view EntryText(std::string_view dict, std::string_view key)
{
    size_t at = FindKey(dict, key);
    if (at == std::string_view::npos)
        return {};
    at = SkipWhite(dict, at);
    if (at < dict.size() && dict[at] == '[') {
        const size_t end = dict.find(']', at);
        return end == std::string_view::npos ? std::string_view{} : dict.substr(at, end + 1 - at);
    }
    size_t cursor = at;
    if (!ReadInteger(dict, cursor) || !ReadInteger(dict, cursor))
        return {};
    cursor = SkipWhite(dict, cursor);
    if (cursor >= dict.size() || dict[cursor] != 'R')
        return {};
    return dict.substr(at, cursor + 1 - at);
}

bool HasType(std::string_view dict, std::string_view type)
{
    size_t at = FindKey(dict, "/Type");
    if (at == std::string_view::npos)
        return false;
    at = SkipWhite(dict, at);
    return dict.substr(at, type.size()) == type &&
           (at + type.size() >= dict.size() || IsDelimiter(dict[at + type.size()]));
}

enum class Encoding { None, Flate, Other };

// A missing /Filter is no encoding: the objects stand in the data as text.
Encoding StreamEncoding(std::string_view dict)
{
    size_t at = FindKey(dict, "/Filter");
    if (at == std::string_view::npos)
        return Encoding::None;
    at = SkipWhite(dict, at);
    const bool array = at < dict.size() && dict[at] == '[';
    if (array)
        at = SkipWhite(dict, at + 1);
    const std::string_view flate = "/FlateDecode";
    if (dict.substr(at, flate.size()) != flate)
        return Encoding::Other;
    at = SkipWhite(dict, at + flate.size());
    // A second filter in an array, or a predictor, is beyond this stage.
    if (array && (at >= dict.size() || dict[at] != ']'))
        return Encoding::Other;
    return FindKey(dict, "/DecodeParms") == std::string_view::npos ? Encoding::Flate : Encoding::Other;
}

// One stream object as it stands in the raw bytes.
struct StreamObject {
    size_t begin = 0;        // first byte of the header line's number
    size_t end = 0;          // one past "endobj"
    std::string_view dict;   // from the header to "stream"
    std::string_view data;   // the encoded bytes
    bool ended = false;      // the data ends before "endstream", not at the end of the file
};

// The first byte of the "N G obj" header that stands before `at`, within
// a dictionary's reach; nullopt when there is none.
std::optional<size_t> HeaderBefore(std::string_view bytes, size_t at)
{
    // Only the reach is searched: a file without headers is not read back
    // to its start for every stream.
    constexpr size_t kReach = 4096;
    const size_t from = at > kReach ? at - kReach : 0;
    size_t obj = bytes.substr(from, at - from + 4).rfind(" obj");
    if (obj == std::string_view::npos)
        return std::nullopt;
    obj += from;
    // Back over "N G" before " obj".
    size_t begin = obj;
    int fields = 0;
    while (begin > 0 && fields < 2) {
        size_t end = begin;
        while (end > 0 && bytes[end - 1] == ' ')
            --end;
        size_t start = end;
        while (start > 0 && bytes[start - 1] >= '0' && bytes[start - 1] <= '9')
            --start;
        if (start == end)
            return std::nullopt;
        begin = start;
        ++fields;
    }
    if (fields != 2)
        return std::nullopt;
    return begin;
}

// Finds the stream object that holds `typeAt` (a position inside its
// dictionary). Returns nullopt when the surroundings do not read as one.
std::optional<StreamObject> StreamObjectAround(std::string_view bytes, size_t typeAt, pdf::StreamBodies& bodies)
{
    const auto header = HeaderBefore(bytes, typeAt);
    if (!header)
        return std::nullopt;
    const size_t begin = *header;
    const size_t stream = bytes.find("stream", typeAt);
    if (stream == std::string_view::npos)
        return std::nullopt;
    StreamObject object;
    object.begin = begin;
    object.dict = bytes.substr(begin, stream - begin);
    if (object.dict.find("endobj") != std::string_view::npos)
        return std::nullopt;
    size_t dataBegin = stream + 6;
    // CR CR LF is a CR LF after a text-mode transfer. The data this stage
    // reads is zlib, whose first byte is never a CR, so the extra CR is
    // always part of the line end.
    if (bytes.substr(dataBegin, 3) == "\r\r\n")
        ++dataBegin;
    if (dataBegin < bytes.size() && bytes[dataBegin] == '\r')
        ++dataBegin;
    if (dataBegin < bytes.size() && bytes[dataBegin] == '\n')
        ++dataBegin;
    // /Length is trusted only when "endstream" follows it; otherwise the data
    // runs to the next "endstream", or to the end of a truncated file.
    size_t dataEnd = std::string_view::npos;
    if (const size_t lineEnd = stream + 6; lineEnd < bytes.size() && (bytes[lineEnd] == '\r' || bytes[lineEnd] == '\n'))
        if (const auto measured = bodies.MeasuredDataEnd(begin, lineEnd); measured && *measured >= dataBegin)
            dataEnd = static_cast<size_t>(*measured);
    if (dataEnd == std::string_view::npos)
        dataEnd = std::min(bytes.find("endstream", dataBegin), bytes.size());
    object.ended = dataEnd < bytes.size();
    object.data = bytes.substr(dataBegin, dataEnd - dataBegin);
    const size_t endobj = bytes.find("endobj", dataEnd);
    object.end = endobj == std::string_view::npos ? bytes.size() : endobj + 6;
    return object;
}

// A file sent through a text-mode transfer has every LF turned into CR LF,
// compressed data included; when the data does not inflate as it stands, the
// conversion is undone and the longer result kept. Each attempt's output is
// taken from `allowance`, the inflation all streams together may still do.
std::string InflateTolerant(std::string_view data, uint64_t cap, uint64_t& allowance, bool& complete)
{
    const auto take = [&allowance](const std::string& decoded) {
        allowance -= std::min<uint64_t>(allowance, decoded.size());
    };
    std::string decoded = pdf::Inflate(data, std::min(cap, allowance), complete);
    take(decoded);
    if (complete || data.find("\r\n") == std::string_view::npos || allowance == 0)
        return decoded;
    const std::string restored = pdf::LineFeedsRestored(data);
    bool restoredComplete = false;
    std::string second = pdf::Inflate(restored, std::min(cap, allowance), restoredComplete);
    take(second);
    if (restoredComplete || second.size() > decoded.size()) {
        complete = restoredComplete;
        return second;
    }
    return decoded;
}

// Appends "N 0 obj" / text / "endobj" for every object of a decoded object
// stream whose text decoded in full, while `out` stays within `limit`.
// False when an object did not fit.
bool AppendExpandedObjects(std::string_view dict, std::string_view decoded, bool complete, pdf::FileBuffer& out,
                           uint64_t limit, const pdf::ObjectCipher* cipher)
{
    const auto count = IntegerEntry(dict, "/N");
    const auto first = IntegerEntry(dict, "/First");
    if (!count || !first || *first > decoded.size())
        return true;
    const std::string_view header = decoded.substr(0, *first);
    std::vector<std::pair<uint64_t, uint64_t>> entries;  // number, offset
    size_t at = 0;
    for (uint64_t i = 0; i < *count; ++i) {
        const auto number = ReadInteger(header, at);
        const auto offset = ReadInteger(header, at);
        if (!number || !offset || *number > std::numeric_limits<int32_t>::max())
            break;
        if (!entries.empty() && *offset < entries.back().second)
            break;
        entries.emplace_back(*number, *offset);
    }
    const std::string_view body = decoded.substr(*first);
    for (size_t i = 0; i < entries.size(); ++i) {
        const uint64_t begin = entries[i].second;
        const bool last = i + 1 == entries.size();
        const uint64_t end = last ? body.size() : entries[i + 1].second;
        // An object cut by the damage is not guessed at; neither is a last
        // object whose stream did not end properly.
        if (end > body.size() || begin > end || (last && !complete))
            break;
        std::string_view text = body.substr(begin, end - begin);
        while (!text.empty() && pdf::IsPdfWhite(text.back()))
            text.remove_suffix(1);
        // Standing alone, the object's strings need its own encryption.
        std::optional<std::string> encrypted;
        if (cipher != nullptr) {
            encrypted = cipher->EncryptStrings(static_cast<int32_t>(entries[i].first), text);
            if (!encrypted)
                continue;
            text = *encrypted;
        }
        const std::string header = std::to_string(entries[i].first) + " 0 obj\n";
        constexpr std::string_view footer = "\nendobj\n";
        if (out.size() + header.size() + text.size() + footer.size() > limit)
            return false;
        out.Append(header);
        out.Append(text);
        out.Append(footer);
    }
    return true;
}

std::string TrailerFromXrefStream(std::string_view dict)
{
    std::string entries;
    for (std::string_view key : {"/Root", "/Info", "/Encrypt", "/ID"}) {
        const std::string_view value = EntryText(dict, key);
        if (!value.empty())
            entries += std::string(key) + " " + std::string(value) + " ";
    }
    return "trailer\n<< " + entries + ">>\n";
}

// The cipher that opens the source with `password`; nullopt when the source
// is not encrypted, and an empty cipher when it cannot be opened.
std::optional<std::optional<pdf::ObjectCipher>> SourceCipher(std::string_view source, std::string_view password)
{
    pdf::SourceEncryption encryption = pdf::ReadSourceEncryption(source);
    auto& dict = encryption.dictionary;
    if (!dict)
        return encryption.named ? std::optional<std::optional<pdf::ObjectCipher>>{std::in_place} : std::nullopt;
    auto key = pdf::DeriveFileKey(*dict, password);
    if (!key)
        return std::optional<pdf::ObjectCipher>{};
    return std::optional<pdf::ObjectCipher>{pdf::ObjectCipher(*dict, std::move(*key))};
}

// A trailer for an encryption dictionary whose own trailer was lost, so that
// both engines carry it into their output. Keys of the revisions that read
// an identifier were opened with an empty one; the later ones take none, and
// any identifier serves.
std::string TrailerForLostEncryption(const pdf::ObjectCipher& cipher)
{
    const pdf::EncryptionDictionary& dict = cipher.Dictionary();
    const std::string id = pdf::HexStringValue(dict.r >= 5 ? pdf::crypto::Md5(dict.u) : dict.firstId);
    return "trailer\n<< /Encrypt " + std::to_string(dict.number) + " 0 R /ID [" + id + id + "] >>\n%%EOF\n";
}

// Number and generation from the header of a stream object.
std::pair<int32_t, int32_t> ObjectIdentity(std::string_view dict)
{
    size_t at = 0;
    const auto number = ReadInteger(dict, at);
    const auto generation = ReadInteger(dict, at);
    const auto clamp = [](std::optional<uint64_t> value) {
        return static_cast<int32_t>(std::min<uint64_t>(value.value_or(0), std::numeric_limits<int32_t>::max()));
    };
    return {clamp(number), clamp(generation)};
}

}  // namespace

uint64_t ExpansionBudget(uint64_t sourceSize)
{
    return std::min(std::clamp(sourceSize * kExpansionFactor, kExpansionFloor, kExpansionCeiling),
                    g_expansionMost.load(std::memory_order_relaxed));
}

void LimitExpansionBudget(uint64_t most)
{
    g_expansionMost.store(std::min(most, kExpansionCeiling), std::memory_order_relaxed);
}

std::optional<pdf::FileBuffer> ExpandObjectStreams(std::string_view source, std::string_view password,
                                                   const pdf::SourceKeywords* found)
{
    // A source that names neither kind of stream has nothing to expand: two
    // fast questions instead of the encryption lookups and the walk below.
    if (pdf::PlacesOf(found, source, "/ObjStm").First() == std::string_view::npos &&
        pdf::PlacesOf(found, source, "/XRef").First() == std::string_view::npos)
        return std::nullopt;
    const auto encryption = SourceCipher(source, password);
    const bool encrypted = encryption.has_value();
    const pdf::ObjectCipher* cipher = encrypted && encryption->has_value() ? &**encryption : nullptr;
    const uint64_t budget = std::max<uint64_t>(ExpansionBudget(source.size()), source.size());
    // Streams that inflate past every cap cost their inflation all the same:
    // all of them together inflate no more than the budget.
    uint64_t inflateAllowance = budget;
    pdf::StreamBodies bodies(source);
    pdf::FileBuffer out;
    size_t copied = 0;   // source bytes before this position are in `out`
    bool changed = false;
    // Stream data measured by its /Length holds no object of this file (a
    // PDF attached as a file holds object and cross-reference streams of its
    // own). The keywords are found in step with the "/Type" names.
    size_t keyword = pdf::NextStreamKeyword(source, 0);
    const auto endOfDataHolding = [&](size_t position) -> size_t {
        while (keyword < position && IsProcessRunning()) {
            size_t resume = keyword + 6;
            if (const auto header = HeaderBefore(source, keyword))
                if (const auto dataEnd = bodies.MeasuredDataEnd(*header, keyword + 6))
                    resume = static_cast<size_t>(*dataEnd);
            keyword = pdf::NextStreamKeyword(source, resume);
            if (resume > position)
                return resume;
        }
        return 0;
    };
    for (size_t at = pdf::FindBytes(source, "/Type"); at != std::string_view::npos && IsProcessRunning();
         at = pdf::FindBytes(source, "/Type", at + 1)) {
        if (const size_t dataEnd = endOfDataHolding(at); dataEnd != 0) {
            at = dataEnd - 1;
            continue;
        }
        const std::string_view rest = source.substr(at, 64);
        const bool objectStream = HasType(rest, "/ObjStm");
        const bool xrefStream = !objectStream && HasType(rest, "/XRef");
        if (!objectStream && !xrefStream)
            continue;
        const auto object = StreamObjectAround(source, at, bodies);
        if (!object || object->begin < copied)
            continue;
        const Encoding encoding = StreamEncoding(object->dict);
        if (objectStream && ((encrypted && cipher == nullptr) || encoding == Encoding::Other))
            continue;
        // Cross-reference streams are never encrypted; object streams are.
        std::optional<std::string> decrypted;
        if (objectStream && cipher != nullptr) {
            const auto [number, generation] = ObjectIdentity(object->dict);
            decrypted = cipher->DecryptStream(number, generation, object->data);
            if (!decrypted)
                continue;
        }
        const std::string_view data = decrypted ? std::string_view(*decrypted) : object->data;

        // The source after this object still has to fit: what is left of
        // the budget bounds this stream's objects, and its inflation.
        const uint64_t after = source.size() - object->end;
        const uint64_t before = out.size() + (object->begin - copied);
        if (before + after > budget)
            break;
        const uint64_t limit = budget - after;
        const size_t mark = out.size();
        out.Append(source.substr(copied, object->begin - copied));
        bool fits = true;
        if (xrefStream) {
            const std::string trailer = TrailerFromXrefStream(object->dict);
            fits = out.size() + trailer.size() <= limit;
            if (fits)
                out.Append(trailer);
        } else {
            const size_t objectsAt = out.size();
            if (encoding == Encoding::None) {
                fits = AppendExpandedObjects(object->dict, data, object->ended, out, limit, cipher);
            } else {
                if (inflateAllowance == 0) {
                    out.Shrink(mark);
                    break;
                }
                bool complete = false;
                const uint64_t cap = std::min(kMaxDecodedStream, limit - out.size());
                const std::string decoded = InflateTolerant(data, cap, inflateAllowance, complete);
                fits = AppendExpandedObjects(object->dict, decoded, complete, out, limit, cipher);
            }
            if (fits && out.size() == objectsAt) {
                // Nothing readable: the stream stays as it is.
                out.Shrink(mark);
                continue;
            }
        }
        copied = object->end;
        at = object->end - 1;
        changed = true;
        // The objects that fitted are kept; the rest of the source follows
        // as it is.
        if (!fits)
            break;
    }
    if (!changed)
        return std::nullopt;
    out.Append(source.substr(copied));
    if (cipher != nullptr && !cipher->Dictionary().namedByTrailer) {
        const std::string trailer = TrailerForLostEncryption(*cipher);
        if (out.size() + trailer.size() <= budget)
            out.Append(trailer);
    }
    return out;
}
