#include "pdf/streams/StreamMending.h"

#include "pdf/syntax/SourceKeywords.h"
#include "pdf/syntax/ByteSearch.h"
#include "pdf/syntax/ByteText.h"
#include "pdf/mending/ContentNames.h"
#include "pdf/encryption/EncryptionDictionary.h"
#include "pdf/streams/FlateData.h"
#include "pdf/streams/ObjectStreams.h"
#include "pdf/syntax/ObjectHeaders.h"
#include "pdf/syntax/PdfCharacters.h"
#include "pdf/syntax/PdfDictionary.h"
#include "runstate/RecoveryJob.h"

#include <algorithm>
#include <functional>

namespace {

// No stream is inflated past this, whatever it claims.
constexpr uint64_t kMaxDecodedStream = uint64_t{256} << 20;

// The line ends of some bytes: a lone LF, CR LFs, CRs alone, and CR CR LFs
// (a writer's CR LF after the transfer).
struct LineEndCounts {
    bool loneLf = false;
    uint64_t crlf = 0;
    uint64_t loneCr = 0;
    uint64_t crcrlf = 0;
};

void CountLineEnds(std::string_view bytes, LineEndCounts& counts)
{
    for (size_t at = bytes.find_first_of("\r\n"); at != std::string_view::npos && !counts.loneLf;
         at = bytes.find_first_of("\r\n", at + 1)) {
        if (bytes[at] == '\r') {
            if (at + 1 >= bytes.size() || bytes[at + 1] != '\n')
                ++counts.loneCr;
        } else if (at == 0 || bytes[at - 1] != '\r') {
            counts.loneLf = true;
        } else {
            ++counts.crlf;
            if (at >= 2 && bytes[at - 2] == '\r')
                ++counts.crcrlf;
        }
    }
}

// A transfer as text leaves no lone LF: every one became CR LF. Its sign is
// CR LF line ends throughout, or a writer's CR LF become CR CR LF among the
// CR line ends the transfer keeps; one CR LF line among CR lines is the
// writer's own. Stream data is not looked at: it may hold lone LFs of its
// own where the transfer did not reach it.
bool ShowsTextModeTransfer(std::string_view source, const pdf::SourceKeywords* found)
{
    LineEndCounts counts;
    size_t at = 0;
    const pdf::KeywordPlaces ends = pdf::PlacesOf(found, source, "endstream");
    while (at < source.size() && IsProcessRunning()) {
        const size_t keyword = pdf::NextStreamKeyword(source, at, found);
        const size_t stop = keyword == std::string_view::npos ? source.size() : keyword + 6;
        CountLineEnds(source.substr(at, stop - at), counts);
        if (counts.loneLf)
            return false;
        if (keyword == std::string_view::npos)
            break;
        const size_t end = ends.First(stop);
        if (end == std::string_view::npos)
            break;
        at = end + 9;
    }
    return counts.crlf > 0 && (counts.loneCr == 0 || counts.crcrlf > 0);
}

// An inflation ahead of the write stops here: a larger stream is left to the
// write, so that the workers together hold a few of these at most.
constexpr uint64_t kAheadCap = uint64_t{16} << 20;

// A lost disk block or a zeroed stretch leaves a run of NULs that
// compressed data does not hold.
constexpr size_t kZeroedRun = 16;

bool HoldsZeroedBlock(std::string_view data)
{
    for (size_t at = data.find('\0'); at != std::string_view::npos; at = data.find('\0', at + 1)) {
        size_t end = at;
        while (end < data.size() && end - at < kZeroedRun && data[end] == '\0')
            ++end;
        if (end - at == kZeroedRun)
            return true;
        at = end;
    }
    return false;
}

// FlateDecode alone, or first of a chain: the data as it stands is zlib.
bool FlateFirst(const pdf::Dictionary& dictionary)
{
    const pdf::DictionaryEntry* filter = dictionary.Find("/Filter");
    if (filter == nullptr)
        return false;
    std::string_view value = filter->value;
    if (value.starts_with('[')) {
        value.remove_prefix(1);
        while (!value.empty() && pdf::IsPdfWhite(value.front()))
            value.remove_prefix(1);
    }
    constexpr std::string_view flate = "/FlateDecode";
    return value.starts_with(flate) &&
           (value.size() == flate.size() || pdf::IsPdfWhite(value[flate.size()]) || value[flate.size()] == ']' ||
            value[flate.size()] == '/');
}

// True when a line of `data` is an object's header ("12 0 obj"), which
// ends within the line's first 24 bytes.
bool HoldsHeaderLine(std::string_view data)
{
    constexpr size_t kHeaderReach = 24;
    for (size_t keyword = pdf::FindBytes(data, pdf::kHeaderKeyword); keyword != std::string_view::npos && IsProcessRunning();
         keyword = pdf::FindBytes(data, pdf::kHeaderKeyword, keyword + 1)) {
        const size_t from = keyword > kHeaderReach ? keyword - kHeaderReach : 0;
        const std::string_view window = data.substr(from, keyword - from);
        const size_t lineEnd = window.find_last_of("\r\n");
        if (lineEnd == std::string_view::npos && from > 0)
            continue;
        const size_t line = from + (lineEnd == std::string_view::npos ? 0 : lineEnd + 1);
        const std::string_view text = data.substr(line);
        const size_t gap = pdf::HeaderGapAt(text, keyword - line);
        if (gap != std::string_view::npos && gap > 0 && pdf::IsPdfDigit(text[gap - 1]))
            return true;
    }
    return false;
}

}  // namespace

namespace pdf {

SourceFacts ReadSourceFacts(std::string_view source, const SourceKeywords* found)
{
    SourceFacts facts;
    const SourceEncryption encryption = ReadSourceEncryption(source, found);
    facts.encrypted = encryption.named || encryption.dictionary.has_value();
    facts.textModeTransfer = ShowsTextModeTransfer(source, found);
    return facts;
}

KeywordPlaces PlacesIn(const SourceFacts& facts, std::string_view source, std::string_view keyword)
{
    return PlacesOf(facts.keywords ? facts.keywords() : nullptr, source, keyword);
}

std::optional<std::string> HeadWithLength(std::string_view head, uint64_t length)
{
    const Dictionary dictionary = ReadObjectDictionary(head);
    const std::string number = std::to_string(length);
    if (const DictionaryEntry* entry = dictionary.Find("/Length")) {
        const size_t at = static_cast<size_t>(entry->value.data() - head.data());
        return std::string(head.substr(0, at)) + number + std::string(head.substr(at + entry->value.size()));
    }
    if (!dictionary.complete)
        return std::nullopt;
    const size_t open = head.find("<<", head.find("obj"));
    if (open == std::string_view::npos)
        return std::nullopt;
    return std::string(head.substr(0, open + 2)) + "/Length " + number + " " + std::string(head.substr(open + 2));
}

// Where a stream's data lies between its keyword and "endstream".
struct StreamMending::Framing {
    std::string_view head;
    size_t lineEnd = 0;   // at the keyword line's terminator
    size_t start = 0;     // the data's first byte
    bool doubledCr = false;
    size_t endstream = std::string_view::npos;   // npos: none after the data's start
    size_t trueEnd = 0;   // before the line end that precedes "endstream"
};

// nullopt when the text holds no stream data.
std::optional<StreamMending::Framing> StreamMending::FramingOf(std::string_view text)
{
    Framing framing;
    framing.head = TextBeforeStreamData(text);
    framing.lineEnd = framing.head.size() + 6;
    if (framing.head.size() == text.size() || framing.lineEnd >= text.size())
        return std::nullopt;
    // CR CR LF is a CR LF after a text-mode transfer.
    const size_t lineEnd = framing.lineEnd;
    framing.doubledCr = text.substr(lineEnd, 3) == "\r\r\n";
    framing.start = lineEnd + 1;
    if (framing.doubledCr)
        framing.start = lineEnd + 3;
    else if (text.substr(lineEnd, 2) == "\r\n")
        framing.start = lineEnd + 2;
    const size_t start = framing.start;
    const size_t endstream = text.rfind("endstream");
    if (endstream == std::string_view::npos || endstream < start)
        return framing;
    framing.endstream = endstream;
    size_t trueEnd = endstream;
    if (trueEnd >= start + 2 && text.substr(trueEnd - 2, 2) == "\r\n")
        trueEnd -= 2;
    else if (trueEnd > start && (text[trueEnd - 1] == '\n' || text[trueEnd - 1] == '\r'))
        --trueEnd;
    framing.trueEnd = trueEnd;
    return framing;
}

StreamMending::StreamMending(std::string_view source, SourceFacts facts, InflationRecords* records)
    : m_source(source), m_facts(facts), m_bodies(source), m_records(records),
      m_inflateAllowance(ExpansionBudget(source.size())), m_proofAllowance(kFlateProofAllowance)
{
    if (m_records != nullptr)
        m_records->Begin(source);
}

std::optional<std::string> StreamMending::Mended(std::string_view text, FlateForecast* forecast)
{
    const auto base = reinterpret_cast<uintptr_t>(m_source.data());
    const auto at = reinterpret_cast<uintptr_t>(text.data());
    if (text.empty() || text.size() > m_source.size() || at < base || at - base > m_source.size() - text.size() ||
        !IsProcessRunning())
        return std::nullopt;
    const uint64_t objectBegin = at - base;
    // Length objects before a stream are known by the objects copied before it.
    m_bodies.NoteHeader(LeadingNumber(text.substr(0, text.find(' '))), objectBegin);

    const auto framing = FramingOf(text);
    if (!framing)
        return std::nullopt;
    const std::string_view head = framing->head;
    const size_t lineEnd = framing->lineEnd;
    const bool doubledCr = framing->doubledCr;
    const size_t start = framing->start;
    const size_t endstream = framing->endstream;
    if (endstream == std::string_view::npos) {
        if (auto closed = EndstreamAdded(text, head, lineEnd, start))
            return closed;
        return CutStreamClosed(text, objectBegin, head, lineEnd, start);
    }
    const size_t trueEnd = framing->trueEnd;

    const bool flate = !m_facts.encrypted && FlateFirst(ReadObjectDictionary(head));
    // Ciphertext says nothing by inflating, but its length still does: the
    // exact-length undo holds for encrypted data too.
    const bool undoTextMode = m_facts.textModeTransfer;
    auto measured = m_bodies.MeasuredData(objectBegin, objectBegin + lineEnd);
    if (!measured && !m_everyHeaderNoted) {
        // A length object may stand before the stream, unseen by the objects
        // copied so far (an expanded object stream's objects), or far ahead.
        NoteEveryHeader();
        measured = m_bodies.MeasuredData(objectBegin, objectBegin + lineEnd);
    }
    bool framingMended = false;
    size_t dataEnd = trueEnd;
    if (measured) {
        if (measured->end > objectBegin + text.size())
            return std::nullopt;
        const size_t dataBegin = static_cast<size_t>(measured->begin - objectBegin);
        dataEnd = static_cast<size_t>(measured->end - objectBegin);
        framingMended = doubledCr && dataBegin == start;
        if (!framingMended && dataBegin != start)
            return std::nullopt;
    }
    std::optional<std::string> data;
    bool lengthChanges = true;
    // Text-mode damage where the length misses "endstream", or lands only
    // across white space the data ends with (the transfer made the data
    // longer): with each CR LF turned back into LF, the data up to
    // "endstream" has its declared length exactly, with or without the line
    // end before the keyword.
    if (undoTextMode && (!measured || dataEnd != trueEnd)) {
        const std::string restored = LineFeedsRestored(text.substr(start, endstream - start));
        const auto fits = [&restored](uint64_t value) {
            const std::string_view rest = std::string_view(restored).substr(std::min<uint64_t>(value, restored.size()));
            return value <= restored.size() && (rest.empty() || rest == "\n" || rest == "\r\n");
        };
        const bool changed = restored.size() != endstream - start;
        if (const auto declared = changed ? m_bodies.FirstLengthThat(objectBegin, objectBegin + lineEnd, fits)
                                          : std::nullopt) {
            data = restored.substr(0, static_cast<size_t>(*declared));
            dataEnd = *declared == restored.size() ? endstream : trueEnd;
            lengthChanges = false;
        }
    }
    if (!data && measured) {
        // The length lands: only a doubled CR before the data, or compressed
        // data that does not inflate (its own LFs turned into CR LF while the
        // length still lands, or damaged part-way), is mended. Beyond the
        // first few megabytes of a source's compressed data, data whose
        // framing is whole is inflated only where the transfer or a zeroed
        // block says it may be damaged: proving every stream of a large file
        // whole cost most of its repair.
        const std::string_view measuredData = text.substr(start, dataEnd - start);
        const bool proven = measuredData.size() <= m_proofAllowance;
        if (flate)
            m_proofAllowance -= std::min<uint64_t>(m_proofAllowance, measuredData.size());
        if (flate && (proven || undoTextMode || framingMended || HoldsZeroedBlock(measuredData)))
            data = FlateMended(measuredData, undoTextMode, forecast);
        if (!data && !framingMended)
            return std::nullopt;
        lengthChanges = data.has_value();
    } else if (!data && flate) {
        data = FlateMended(text.substr(start, trueEnd - start), undoTextMode, forecast);
    }
    const std::string_view body = text.substr(start, dataEnd - start);
    const std::string_view newBody = data ? std::string_view(*data) : body;
    std::optional<std::string> out =
        lengthChanges ? HeadWithLength(head, newBody.size()) : std::optional<std::string>(head);
    if (!out)
        return std::nullopt;
    *out += "stream";
    *out += doubledCr ? std::string_view("\r\n") : text.substr(lineEnd, start - lineEnd);
    *out += newBody;
    *out += text.substr(dataEnd);
    ++m_mended;
    return out;
}

// A stream that the end of the file cut short (nothing but zeros or white
// space after it, as a zeroed tail leaves): page content or an image keeps
// what there is of its data, the zeros left out (compressed, the part that
// inflates, compressed again), closed with "endstream" and "endobj"; any
// other stream becomes null.
std::optional<std::string> StreamMending::CutStreamClosed(std::string_view text, uint64_t objectBegin,
                                                         std::string_view head, size_t lineEnd, size_t start)
{
    const std::string_view after = m_source.substr(objectBegin + text.size());
    if (start > text.size() || text.find("endobj", start) != std::string_view::npos ||
        !std::all_of(after.begin(), after.end(), [](char c) { return c == '\0' || IsPdfWhite(c); }))
        return std::nullopt;
    std::string_view data = text.substr(start);
    while (!data.empty() && data.back() == '\0')
        data.remove_suffix(1);
    std::string body(data);
    const Dictionary dictionary = ReadObjectDictionary(head);
    const bool flate = FlateFirst(dictionary);
    std::string decoded = flate ? std::string() : body;
    if (!m_facts.encrypted && flate) {
        // Data that does not inflate, or that the allowance cannot tell,
        // reads as nothing: the object stands as null below.
        Inflation part = Inflate(data, true);
        if (part.end != InflateEnd::Unfinished) {
            decoded = std::move(part.bytes);
            if (part.end == InflateEnd::Broken)
                body = Deflate(decoded);
        }
    }
    const bool content = !m_facts.encrypted && ReadContentUse(decoded).readsAsPageContent;
    const DictionaryEntry* subtype = dictionary.Find("/Subtype");
    if (!content && (subtype == nullptr || subtype->value != "/Image")) {
        // Part of a font program or of any other data misleads a reader
        // more than its absence does: the object stands as null.
        ++m_mended;
        return std::string(head.substr(0, head.find("obj") + 3)) + "\nnull\nendobj\n";
    }
    // Page content ends with its last whole line: the cut went through an
    // operator or a string.
    const size_t lastLine = decoded.find_last_of("\r\n");
    if (content && lastLine != std::string::npos && lastLine + 1 < decoded.size()) {
        decoded.resize(lastLine + 1);
        body = flate ? Deflate(decoded) : decoded;
    }
    std::optional<std::string> out = HeadWithLength(head, body.size());
    if (!out)
        return std::nullopt;
    *out += "stream";
    *out += text.substr(lineEnd, start - lineEnd);
    *out += body;
    *out += "\nendstream\nendobj\n";
    ++m_mended;
    return out;
}

// A stream whose "endstream" is missing while its "endobj" stands: the data
// runs to the line end before "endobj", as a strict reader recovers it, and
// the keyword is written there. Not when a header line stands in between:
// the data ran into the next object.
std::optional<std::string> StreamMending::EndstreamAdded(std::string_view text, std::string_view head,
                                                        size_t lineEnd, size_t start)
{
    const size_t endobj = text.rfind("endobj");
    if (endobj == std::string_view::npos || endobj < start || HoldsHeaderLine(text.substr(start, endobj - start)))
        return std::nullopt;
    size_t dataEnd = endobj;
    if (dataEnd >= start + 2 && text.substr(dataEnd - 2, 2) == "\r\n")
        dataEnd -= 2;
    else if (dataEnd > start && (text[dataEnd - 1] == '\n' || text[dataEnd - 1] == '\r'))
        --dataEnd;
    std::optional<std::string> out = HeadWithLength(head, dataEnd - start);
    if (!out)
        return std::nullopt;
    *out += "stream";
    *out += text.substr(lineEnd, start - lineEnd);
    *out += text.substr(start, dataEnd - start);
    *out += "\nendstream\n";
    *out += text.substr(endobj);
    ++m_mended;
    return out;
}

// Every "N G obj" that begins a line, once for the source, the last
// definition of each number counting: each " obj" is found by a fast search
// and counts when only digits and blanks stand before it on its line, and
// it ends within the line's first 24 bytes.
void StreamMending::NoteEveryHeader()
{
    m_everyHeaderNoted = true;
    const auto headerChar = [](char c) { return (c >= '0' && c <= '9') || c == ' '; };
    const KeywordPlaces headers = PlacesIn(m_facts, m_source, " obj");
    for (size_t obj = headers.First(); obj != std::string_view::npos && IsProcessRunning();
         obj = headers.First(obj + 4)) {
        // Only a line that begins in the 24 bytes up to the keyword's end counts.
        const size_t earliest = obj + 4 >= 24 ? obj + 4 - 24 : 0;
        size_t line = obj;
        while (line > earliest && m_source[line - 1] != '\r' && m_source[line - 1] != '\n')
            --line;
        const bool lineBegins = line == 0 || m_source[line - 1] == '\r' || m_source[line - 1] == '\n';
        if (lineBegins && obj > line &&
            std::all_of(m_source.begin() + static_cast<std::ptrdiff_t>(line),
                        m_source.begin() + static_cast<std::ptrdiff_t>(obj), headerChar))
            m_bodies.NoteHeader(LeadingNumber(m_source.substr(line, 24)), line);
    }
}

// Compressed data that does not inflate to its end: with each CR LF turned
// back into LF when that makes it whole (and the source was sent as text),
// else the part of the data as it stands that inflates, compressed again. nullopt when it decodes,
// when nothing of it inflates, or when the allowance cannot tell.
std::optional<std::string> StreamMending::FlateMended(std::string_view data, bool mayUndoTextMode,
                                                      FlateForecast* forecast)
{
    if (forecast != nullptr && forecast->data.data() == data.data() && forecast->data.size() == data.size() &&
        forecast->mayUndoTextMode == mayUndoTextMode && DrawInflated(forecast->ledger))
        return std::move(forecast->mended);
    return FlateMendedBy(data, mayUndoTextMode, [this](std::string_view bytes, bool keep) { return Inflate(bytes, keep); });
}

std::optional<std::string> StreamMending::FlateMendedBy(std::string_view data, bool mayUndoTextMode,
                                                        const Inflater& inflate)
{
    if (inflate(data, false).end != InflateEnd::Broken)
        return std::nullopt;
    if (mayUndoTextMode) {
        std::string restored = LineFeedsRestored(data);
        if (restored.size() != data.size() && inflate(restored, false).end == InflateEnd::Complete)
            return restored;
    }
    // A variant that also breaks says nothing: inflating further before it
    // fails is no sign of the right reading, and its bytes from the first
    // changed one on are garbage.
    const Inflation part = inflate(data, true);
    if (part.end != InflateEnd::Broken || part.bytes.empty())
        return std::nullopt;
    return Deflate(part.bytes);
}

std::optional<std::string> StreamMending::InflatedWhole(std::string_view data)
{
    return InflatedWholeBy(data, [this](std::string_view bytes, bool keep) { return Inflate(bytes, keep); });
}

std::optional<std::string> StreamMending::InflatedWholeBy(std::string_view data, const Inflater& inflate)
{
    Inflation inflation = inflate(data, true);
    if (inflation.end != InflateEnd::Complete)
        return std::nullopt;
    return std::move(inflation.bytes);
}

StreamMending::Inflation StreamMending::InflatedAhead(std::string_view data, bool keep, InflationLedger& ledger)
{
    uint64_t produced = 0;
    Inflation inflation = InflateCapped(data, std::min(kMaxDecodedStream, kAheadCap), keep, produced);
    ledger.Note(inflation.end, produced);
    return inflation;
}

bool StreamMending::DrawInflated(const InflationLedger& ledger)
{
    return IsProcessRunning() && ledger.DrawFrom(m_inflateAllowance, kMaxDecodedStream);
}

std::optional<FlateForecast> StreamMending::ForecastFlate(std::string_view text, bool mayProve,
                                                          StreamBodies& guess) const
{
    const auto base = reinterpret_cast<uintptr_t>(m_source.data());
    const auto at = reinterpret_cast<uintptr_t>(text.data());
    if (m_facts.encrypted || text.empty() || text.size() > m_source.size() || at < base ||
        at - base > m_source.size() - text.size())
        return std::nullopt;
    const auto framing = FramingOf(text);
    if (!framing || framing->endstream == std::string_view::npos || !FlateFirst(ReadObjectDictionary(framing->head)))
        return std::nullopt;
    const uint64_t objectBegin = at - base;
    const bool undoTextMode = m_facts.textModeTransfer;
    std::string_view data = text.substr(framing->start, framing->trueEnd - framing->start);
    if (const auto measured = guess.MeasuredData(objectBegin, objectBegin + framing->lineEnd)) {
        if (measured->end > objectBegin + text.size())
            return std::nullopt;
        const size_t dataBegin = static_cast<size_t>(measured->begin - objectBegin);
        const bool framingMended = framing->doubledCr && dataBegin == framing->start;
        if (!framingMended && dataBegin != framing->start)
            return std::nullopt;
        data = text.substr(framing->start, static_cast<size_t>(measured->end - objectBegin) - framing->start);
        if (!mayProve && !undoTextMode && !framingMended && !HoldsZeroedBlock(data))
            return std::nullopt;
    }
    FlateForecast forecast{data, undoTextMode, std::nullopt, {}};
    forecast.mended = FlateMendedBy(data, undoTextMode, [&forecast](std::string_view bytes, bool keep) {
        return InflatedAhead(bytes, keep, forecast.ledger);
    });
    return forecast;
}

// Every inflation draws on one allowance for the source: a file of streams
// that claim to inflate far is not inflated again and again.
StreamMending::Inflation StreamMending::Inflate(std::string_view data, bool keep)
{
    if (m_inflateAllowance == 0)
        return {};
    const uint64_t cap = std::min(kMaxDecodedStream, m_inflateAllowance);
    uint64_t produced = 0;
    Inflation inflation;
    if (m_records != nullptr && !keep) {
        const InflationRecords::Outcome outcome = m_records->Inflate(data, cap);
        inflation.end = outcome.end;
        produced = outcome.produced;
    } else {
        inflation = InflateCapped(data, cap, keep, produced, m_records);
    }
    m_inflateAllowance -= std::min(m_inflateAllowance, produced);
    return inflation;
}

StreamMending::Inflation StreamMending::InflateCapped(std::string_view data, uint64_t cap, bool keep,
                                                      uint64_t& produced, InflationRecords* records)
{
    Inflation inflation;
    const auto sink = [&produced, &inflation, keep](std::string_view piece) {
        produced += piece.size();
        if (keep)
            inflation.bytes.append(piece);
    };
    inflation.end = records != nullptr ? records->InflateKeeping(data, cap, sink) : InflateInto(data, cap, sink);
    return inflation;
}

}  // namespace pdf
