// The whole-file scan: one read into memory, a line walk that notes where
// headers, object ends, trailers and end-of-file markers stand, then the
// pairing of those markers into object spans.
#include "pdf/syntax/ByteSearch.h"
#include "pdf/syntax/ByteText.h"
#include "engine_standard/CVarkelAdvanceModeRecCls.h"
#include "pdf/mending/DefinitionChoice.h"
#include "pdf/syntax/ObjectHeaders.h"
#include "pdf/syntax/ObjectNumberRange.h"
#include "pdf/syntax/ObjectSyntax.h"
#include "pdf/syntax/References.h"
#include "pdf/streams/StreamBodies.h"
#include "pdf/source/PassedPages.h"
#include "pdf/source/SourceLoad.h"
#include "runstate/RecoveryJob.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>

using namespace standard;

namespace {

// Offsets are 32-bit: larger sources are refused before they are read.
constexpr uint64_t kLargestSource = uint64_t{1} << 32;

// The span runs through the end keyword and one byte more.
constexpr int64_t kEndKeywordAllowance = 7;

// The walk looks for a line's end this far at a time between polls of the
// running flag.
constexpr uint64_t kLineSearchSpan = uint64_t{4} << 20;

bool Running(const std::atomic<int32_t>& flag)
{
    return flag.load(std::memory_order_relaxed) != 0;
}

// Bytes that can move where an object's searched text ends when they come
// or go: string and comment delimiters, NUL, line ends, and the first byte
// of "stream".
bool MayMoveTextEnd(std::string_view bytes)
{
    return bytes.find_first_of(std::string_view("()\\%\0\r\ns", 8)) != std::string_view::npos;
}

}  // namespace

namespace standard {

// The keywords that give the walk its markers, each found ahead of the walk.
struct LineKeywords {
    explicit LineKeywords(std::string_view text)
        : trailer(text, "trailer"), header(text, pdf::kHeaderKeyword), end(text, "endobj"), eof(text, "%%EOF")
    {
    }
    pdf::KeywordCursor trailer;
    pdf::KeywordCursor header;
    pdf::KeywordCursor end;
    pdf::KeywordCursor eof;
};

}  // namespace standard

CVarkelAdvanceModeRecCls::~CVarkelAdvanceModeRecCls() = default;

bool CVarkelAdvanceModeRecCls::ScanPdfObjects(const std::filesystem::path& source)
{
    if (!IsProcessRunning())
        return false;
    try {
        m_scanPosition = 0;
        m_inputFile.Close();
        m_inflations = {};
        if (!m_fileBuffer.Map(source, kLargestSource - 1) || m_fileBuffer.empty())
            return false;
        pdf::LoadedSource loaded = pdf::ReadLoadedSource(m_fileBuffer);
        m_facts.objectStreams = loaded.objectStreams;
        m_sourceFacts = loaded.facts;
        WalkLines();
        if (m_markers.empty())
            return false;
        PairMarkers(loaded.table);
        return true;
    } catch (...) {
        return false;
    }
}

void CVarkelAdvanceModeRecCls::WalkLines()
{
    const char* data = m_fileBuffer.data();
    const uint64_t size = m_fileBuffer.size();
    const std::atomic<int32_t>& running = ProcessRunningFlag();
    // The header whose first "stream" keyword the walk has passed: the data
    // of a stream walked as lines may hold more of them.
    std::optional<uint32_t> streamHeader;
    pdf::StreamBodies bodies(m_fileBuffer.view());
    pdf::LineEnds lineEnds(m_fileBuffer.view());
    LineKeywords keywords(m_fileBuffer.view());
    pdf::PassedPages passed(m_fileBuffer);
    // Where the walk goes on after a line that ends with "stream": past the
    // data when its /Length lands on "endstream", else on the next line.
    const auto passStreamKeyword = [&](uint64_t lineEnd) {
        if (m_markers.empty() || m_markers.back().kind() != 'S' || streamHeader == m_markers.back().offset())
            return lineEnd;
        const uint32_t header = m_markers.back().offset();
        streamHeader = header;
        const uint64_t keyword = lineEnd - 6;
        const auto dataEnd = bodies.MeasuredDataEnd(header, lineEnd);
        if (dataEnd || pdf::IsStructureStream({data + header, static_cast<size_t>(keyword - header)}))
            m_searchViewLengths.emplace_back(header, static_cast<uint32_t>(keyword - header));
        return dataEnd.value_or(lineEnd);
    };
    while (m_scanPosition < size && Running(running)) {
        const uint64_t start = m_scanPosition;
        uint64_t end = start;
        // The end is looked for a few megabytes at a time, so a stop ends
        // even a long line.
        while (end < size && Running(running)) {
            end = lineEnds.Next(end, end + kLineSearchSpan);
            if (end < size && (data[end] == '\r' || data[end] == '\n'))
                break;
        }
        const std::string_view line(data + start, end - start);
        if (!line.empty())
            AddLineMarkers(keywords, start, end);
        // A header line may end its object too ("7 0 obj 120 endobj").
        for (auto marker = m_markers.rbegin(); marker != m_markers.rend() && marker->offset() >= start; ++marker)
            if (marker->kind() == 'S')
                bodies.NoteHeader(marker->value(), start);
        m_scanPosition += line.empty() ? 1 : line.size();
        if (pdf::EndsWithStreamKeyword(line))
            m_scanPosition = passStreamKeyword(end);
        passed.Passed(start);
        if (m_scanPosition % 10000 == 9999) {
            const float share = static_cast<float>(m_scanPosition) / static_cast<float>(size);
            SendRecoveryProgress(m_pNotifyWnd, static_cast<uint64_t>(share * 1000.0f));
        }
    }
}

void CVarkelAdvanceModeRecCls::AddLineMarkers(LineKeywords& keywords, uint64_t start, uint64_t end)
{
    const auto at = [](uint64_t offset) { return static_cast<uint32_t>(offset); };
    if (const uint64_t t = keywords.trailer.Next(start, end); t < end)
        AddMarker({'T', at(t), kTrailerNumber});
    const std::string_view line(m_fileBuffer.data() + start, static_cast<size_t>(end - start));
    for (uint64_t s = keywords.header.Next(start, end); s < end; s = keywords.header.Next(s + 1, end)) {
        const size_t gap = pdf::HeaderGapAt(line, static_cast<size_t>(s - start));
        if (gap == std::string_view::npos)
            continue;
        const int32_t number = pdf::LeadingNumber(line.substr(0, gap));
        if (pdf::IsHeaderNumber(number))
            AddMarker({'S', at(start), number});
        break;
    }
    if (const uint64_t e = keywords.end.Next(start, end); e < end)
        AddMarker({'E', at(e), 0});
    if (keywords.eof.Next(start, end) < end)
        AddMarker({'D', at(start), 0});
}

void CVarkelAdvanceModeRecCls::AddMarker(const MarkerRecord& marker)
{
    // 1 GiB of "0 0 obj" lines held 134 million markers of 12 bytes.
    const size_t count = m_markers.size();
    const bool lastIsZeroHeader = count > 0 && m_markers.back().kind() == 'S' && m_markers.back().value() == 0;
    const bool endsNothing = count < 2 || m_markers[count - 2].kind() != 'S' || m_markers[count - 2].value() == 0;
    if (lastIsZeroHeader && endsNothing && marker.kind() != 'E' && marker.kind() != 'D')
        m_markers.back() = marker;
    else
        m_markers.push_back(marker);
}

void CVarkelAdvanceModeRecCls::PairMarkers(const pdf::SurvivingTable& table)
{
    const std::atomic<int32_t>& running = ProcessRunningFlag();
    // A stream, or a dictionary cut between its entries, that the end of
    // the file cut short ends where the file does: the mending closes it.
    if (m_scanPosition >= m_fileBuffer.size() && !m_markers.empty() && m_markers.back().kind() == 'S') {
        const std::string_view last = m_fileBuffer.view().substr(m_markers.back().offset());
        if (pdf::NextStreamKeyword(last, 0) != std::string_view::npos || pdf::ClosesWhereCut(last))
            m_markers.push_back({'E', static_cast<uint32_t>(m_fileBuffer.size()), 0});
    }
    const size_t count = m_markers.size();
    // `kept` is the index the marker would have in a list from which every
    // unpaired marker has been removed; it names the span's ordinal.
    size_t kept = 0;
    size_t next = 0;
    // At most one span per marker: the table never grows by copying.
    m_objectsInFileOrder.Reserve(count / 2);
    pdf::PassedPages passed(m_fileBuffer);
    while (next + 1 < count && Running(running)) {
        const MarkerRecord first = m_markers[next];
        passed.Passed(first.offset());
        // Within an object, "%%EOF" is a comment line (an incremental
        // writer's leftover), not the end of anything.
        size_t end = next + 1;
        while (first.kind() == 'S' && end + 1 < count && m_markers[end].kind() == 'D')
            ++end;
        if (m_markers[end].kind() != 'E')
            end = next + 1;
        const MarkerRecord second = m_markers[end];
        const bool object = first.kind() == 'S' && second.kind() == 'E';
        const bool trailer = first.kind() == 'T' && second.kind() == 'D';
        // An object that lost its "endobj" ends where the next header begins.
        const bool cut = first.kind() == 'S' && second.kind() == 'S' && first.value() != 0 && !HoldsStream(first, second);
        if (!object && !trailer && !cut) {
            ++next;
            continue;
        }
        if (!trailer && static_cast<uint32_t>(first.value()) > m_highestObjectNumber)
            m_highestObjectNumber = static_cast<uint32_t>(first.value());
        // A trailer and its "%%EOF" on one line can give an end before the
        // start, and the last keyword of the file can lack its extra byte:
        // the span never reaches outside the data.
        const int64_t formula =
            int64_t{second.offset()} - int64_t{first.offset()} + (cut ? 0 : kEndKeywordAllowance);
        const int64_t room = static_cast<int64_t>(m_fileBuffer.size()) - first.offset();
        ObjectSpan span{first.value(), first.offset(), static_cast<int32_t>(std::clamp<int64_t>(formula, 0, room))};
        span.searched = static_cast<int32_t>(SearchedText(span).size());
        if (span.number == kTrailerNumber)
            ReadRootNumber(span);
        if (trailer) {
            if (!m_firstTrailer)
                m_firstTrailer = span;
            m_lastTrailer = span;
        }
        m_objectsInFileOrder.Append(static_cast<uint32_t>(kept), span);
        m_markers[kept++] = first;
        if (cut) {
            ++next;   // the next header starts the next span
            continue;
        }
        m_markers[kept++] = second;
        next = end + 1;
    }
    KeepChosenDefinitions(table);
    // A lost object that the kept ones still name keeps its number from the
    // new objects too.
    pdf::PassedPages named(m_fileBuffer);
    for (const auto& [ordinal, span] : m_objectsInFileOrder) {
        if (!Running(running))
            break;
        named.Passed(span.offset);
        if (span.number != kTrailerNumber)
            m_highestObjectNumber = std::max(m_highestObjectNumber,
                                             static_cast<uint32_t>(pdf::HighestReferencedNumber(ObjectText(span))));
    }
    // The list keeps the paired markers and whatever a stop left unexamined.
    m_markers.erase(m_markers.begin() + static_cast<std::ptrdiff_t>(kept),
                    m_markers.begin() + static_cast<std::ptrdiff_t>(next));
}

bool CVarkelAdvanceModeRecCls::HoldsStream(const MarkerRecord& header, const MarkerRecord& next) const
{
    const std::string_view text(m_fileBuffer.data() + header.offset(), next.offset() - header.offset());
    return pdf::Contains(text, "stream");
}

// A number defined again (an appended update, a decoy, another generation):
// one definition stays, in the place of the first, so that objects and
// pages keep the order the file first gave them.
void CVarkelAdvanceModeRecCls::KeepChosenDefinitions(const pdf::SurvivingTable& table)
{
    // Each span by its place among them; its definition read only when its
    // number is defined more than once.
    const auto spans = m_objectsInFileOrder.begin();
    const auto numberOf = [spans](uint32_t index) -> std::optional<int32_t> {
        const int32_t number = spans[index].span.number;
        return number == kTrailerNumber ? std::nullopt : std::optional(number);
    };
    const auto definitionOf = [this, spans](uint32_t index) {
        const ObjectSpan& span = spans[index].span;
        return pdf::Definition{span.offset, pdf::HeaderGeneration(SpanBytes(span))};
    };
    std::unordered_map<int32_t, uint32_t> chosenOffsets;
    pdf::ChooseDefinitions(
        m_objectsInFileOrder.size(), numberOf, definitionOf, table,
        [this](const std::function<void(std::string_view)>& visit) {
            pdf::PassedPages passed(m_fileBuffer);
            for (const auto& [ordinal, span] : m_objectsInFileOrder)
                if (span.number != kTrailerNumber && IsProcessRunning()) {
                    passed.Passed(span.offset);
                    visit(ObjectText(span));
                }
        },
        [&chosenOffsets, spans](std::span<const uint32_t>, uint32_t chosen) {
            chosenOffsets.emplace(spans[chosen].span.number, spans[chosen].span.offset);
        });
    m_objectsInFileOrder.KeepOneDefinitionInFirstPlace(kTrailerNumber, chosenOffsets);
}

void CVarkelAdvanceModeRecCls::ReadRootNumber(const ObjectSpan& trailer)
{
    const std::string_view text = ObjectText(trailer);
    const size_t root = text.find("Root");
    if (root != std::string_view::npos)
        m_rootNumberText = std::to_string(pdf::LeadingNumber(pdf::SafeSub(text, root + 4, 10)));
}

std::string_view CVarkelAdvanceModeRecCls::SpanBytes(const ObjectSpan& span) const
{
    if (span.offset >= m_fileBuffer.size() || span.length <= 0)
        return {};
    const uint64_t length = std::min<uint64_t>(static_cast<uint64_t>(span.length), m_fileBuffer.size() - span.offset);
    return {m_fileBuffer.data() + span.offset, static_cast<size_t>(length)};
}

std::string_view CVarkelAdvanceModeRecCls::ObjectText(const ObjectSpan& span) const
{
    return span.searched < 0 ? SearchedText(span) : SpanBytes(span).substr(0, static_cast<size_t>(span.searched));
}

std::string_view CVarkelAdvanceModeRecCls::SearchedText(const ObjectSpan& span) const
{
    const std::string_view text = pdf::CutAtNulOutsideStrings(SpanBytes(span));
    const auto view = std::lower_bound(m_searchViewLengths.begin(), m_searchViewLengths.end(), span.offset,
                                       [](const auto& entry, uint32_t offset) { return entry.first < offset; });
    if (view == m_searchViewLengths.end() || view->first != span.offset)
        return text;
    return text.substr(0, std::min<size_t>(view->second, text.size()));
}

bool CVarkelAdvanceModeRecCls::RewriteInSpan(uint32_t ordinal, size_t at, size_t space, std::string_view entry)
{
    ObjectSpan* span = m_objectsInFileOrder.Find(ordinal);
    if (span == nullptr)
        return false;
    // What was inflated from the bytes before need not hold after.
    m_inflations = {};
    char* const bytes = m_fileBuffer.PatchAt(span->offset + at, space);
    // A rewrite that removes or brings none of those bytes leaves the end
    // where it was (a page's Parent entry, nearly always).
    const bool mayMove = MayMoveTextEnd({bytes, space}) || MayMoveTextEnd(entry);
    if (!pdf::RewriteInPlace(bytes, space, entry))
        return false;
    if (!mayMove)
        return true;
    span->searched = static_cast<int32_t>(SearchedText(*span).size());
    if (const auto node = m_leftOutNodes.find(span->number);
        node != m_leftOutNodes.end() && node->second.offset == span->offset)
        node->second.searched = span->searched;
    for (std::optional<ObjectSpan>* trailer : {&m_firstTrailer, &m_lastTrailer})
        if (*trailer && (*trailer)->offset == span->offset)
            (*trailer)->searched = span->searched;
    return true;
}
