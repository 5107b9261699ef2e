// The object index: lines, objects cut from header to "endobj", their
// classification, the trailers, and the write of an ordinary object.
// Lines and objects are views into the source bytes; nothing is copied.
#include "engine_advanced/CAdvancedRebuildCls.h"

#include "pdf/syntax/ByteText.h"
#include "pdf/syntax/ObjectHeaders.h"
#include "pdf/syntax/ObjectNumberRange.h"
#include "pdf/syntax/ObjectSyntax.h"
#include "pdf/pages/PageDictionary.h"
#include "pdf/syntax/References.h"
#include "pdf/source/PassedPages.h"
#include "pdf/streams/StreamBodies.h"
#include "runstate/RecoveryJob.h"

#include <algorithm>
#include <stdexcept>

using pdf::Contains;
using pdf::LeadingNumber;

namespace {

// The walk looks for a line's end this far at a time between polls of the
// running flag.
constexpr uint64_t kLineSearchSpan = uint64_t{4} << 20;

// "trailer" alone on its line, or followed on it by its dictionary.
bool IsTrailerLine(std::string_view line)
{
    constexpr std::string_view keyword = "trailer";
    if (line.substr(0, keyword.size()) != keyword)
        return false;
    return line.size() == keyword.size() || line[keyword.size()] == '<' || pdf::IsBlankByte(line[keyword.size()]);
}

std::string_view TrimTrailingSpace(std::string_view line)
{
    while (!line.empty() && pdf::IsBlankByte(line.back()))
        line.remove_suffix(1);
    return line;
}

// The number that begins 8 bytes after "/Parent" (name and one separator),
// read up to the next space: "/Parent 3 0 R" gives 3. Further blanks before
// the number are skipped: an aligned "/Parent    3 0 R" names 3, not 0.
int32_t NumberAfterParent(std::string_view text, size_t parentAt)
{
    std::string_view rest = pdf::SafeSub(text, parentAt + 8);
    while (!rest.empty() && pdf::IsBlankByte(rest.front()))
        rest.remove_prefix(1);
    const int32_t number = LeadingNumber(rest.substr(0, rest.find(' ')));
    // A parent no rebuilt file could number stands for an unknown one.
    return pdf::LeavesNewNumberRoom(number) ? number : 0;
}

// Outline items, name-tree nodes, actions and destination arrays.
bool MayOrderPages(std::string_view text)
{
    return pdf::ContainsAnySlashed(text, {"/First", "/Dest", "/Names", "/Limits", "/D ", "/D[", "/XYZ", "/Fit"});
}

// Scan progress: the single-precision share of the source, in thousandths.
uint64_t ScanPermille(uint64_t position, uint64_t length)
{
    if (length == 0)
        return 0;
    const float share = static_cast<float>(position) / static_cast<float>(length);
    const double permille = static_cast<double>(share) * 1000.0;
    return permille >= 1000.0 ? 1000 : static_cast<uint64_t>(permille);
}

// Whether any reference stands in the text: the choice among definitions
// reads the generations references name.
bool NamesAnyObject(std::string_view text)
{
    bool names = false;
    pdf::ForEachReference(text, [&names](int32_t, int32_t) { names = true; });
    return names;
}

}  // namespace

std::string_view CAdvancedRebuildCls::ReadLine(uint64_t position) const
{
    const uint64_t size = m_fileBuffer.size();
    if (position >= size)
        return {};
    const char* data = m_fileBuffer.data();
    uint64_t end = position;
    // The end is looked for a few megabytes at a time, so a stop ends even
    // a long line.
    const std::atomic<int32_t>& running = ProcessRunningFlag();
    while (end < size && running.load() != 0) {
        end = m_lineEnds.Next(end, end + kLineSearchSpan);
        if (end < size && (data[end] == '\n' || data[end] == '\r'))
            break;
    }
    return m_fileBuffer.view().substr(position, end - position);
}

void CAdvancedRebuildCls::FindAheadIn(std::string_view source)
{
    m_lineEnds = pdf::LineEnds(source);
    m_headerKeyword = pdf::KeywordCursor(source, pdf::kHeaderKeyword);
    m_endKeyword = pdf::KeywordCursor(source, "endobj");
}

size_t CAdvancedRebuildCls::KeywordIn(pdf::KeywordCursor& cursor, std::string_view line) const
{
    if (line.empty())
        return std::string_view::npos;
    const size_t start = static_cast<size_t>(line.data() - m_fileBuffer.data());
    const size_t at = cursor.Next(start, start + line.size());
    return at < start + line.size() ? at - start : std::string_view::npos;
}

bool CAdvancedRebuildCls::IsHeaderLine(std::string_view line)
{
    for (size_t from = 0; from < line.size();) {
        const size_t found = KeywordIn(m_headerKeyword, line.substr(from));
        if (found == std::string_view::npos)
            return false;
        const size_t gap = pdf::HeaderGapAt(line, from + found);
        if (gap != std::string_view::npos)
            return gap > 0 && pdf::IsHeaderNumber(LeadingNumber(line));
        from += found + 1;
    }
    return false;
}

bool CAdvancedRebuildCls::EndsFurtherOn(uint64_t position) const
{
    // A few lines suffice: the marker stands just before the object's end.
    constexpr int kLinesLookedAt = 16;
    uint64_t p = position;
    for (int i = 0; i < kLinesLookedAt && p < m_fileBuffer.size() && IsProcessRunning(); ++i) {
        const std::string_view raw = ReadLine(p);
        const std::string_view line = TrimTrailingSpace(raw);
        if (line.ends_with("endobj"))
            return true;
        const size_t keyword = pdf::FindBytes(line, pdf::kHeaderKeyword);
        if (line == "startxref" || line == "xref" || IsTrailerLine(line) ||
            (keyword != std::string_view::npos && pdf::HeaderGapAt(line, keyword) != std::string_view::npos))
            return false;
        p += raw.size() + 1;
    }
    return false;
}

std::string_view CAdvancedRebuildCls::ReadObject(uint64_t start, pdf::StreamBodies& bodies)
{
    if (!IsProcessRunning())
        return {};
    const uint64_t size = m_fileBuffer.size();
    uint64_t p = start;
    std::string_view line;
    int headerHits = 0;
    bool secondHeader = false;
    bool endSeen = false;
    bool streamPassed = false;
    bool endedInLine = false;   // at an "endobj" that other text follows on its line
    uint64_t dataFrom = 0;   // where measured stream data begins: the searches stop there
    // A line that ends with "endobj" ends the object, also when the whole
    // object stands on it ("1 0 obj<<...>>endobj"), as some writers put it.
    while (!line.ends_with("endobj") && line != "startxref" && p < size && IsProcessRunning()) {
        const std::string_view raw = ReadLine(p);
        line = TrimTrailingSpace(raw);
        // Within an object that goes on to its "endobj", "%%EOF" is a comment.
        if (line == "%%EOF" && !EndsFurtherOn(p + raw.size() + 1))
            break;
        // "endobj xref": the object ended at the keyword, and the table and
        // trailer that follow are the file's own.
        if (endSeen && !streamPassed && (line == "xref" || IsTrailerLine(line))) {
            endedInLine = true;
            break;
        }
        if (KeywordIn(m_endKeyword, line) != std::string_view::npos)
            endSeen = true;
        if (IsHeaderLine(line) && ++headerHits >= 2) {
            secondHeader = true;   // that line starts the next object
            break;
        }
        p += raw.size() + 1;   // exactly one terminator byte
        // Stream data whose /Length lands on "endstream" is passed whole.
        if (!streamPassed && pdf::EndsWithStreamKeyword(raw)) {
            streamPassed = true;
            const uint64_t lineEnd = p - 1;
            if (const auto dataEnd = bodies.MeasuredDataEnd(start, lineEnd)) {
                dataFrom = lineEnd - 6;
                p = *dataEnd;
            }
        }
    }
    if (!IsProcessRunning())
        return {};

    // The last line may lack its terminator: never reach past the data.
    std::string_view text = m_fileBuffer.view().substr(start, std::min(p, size) - start);
    if (endedInLine)
        text = text.substr(0, text.rfind("endobj") + 6);
    // An object that lost its "endobj" ends where the next header begins,
    // unless it holds a stream, a table or a trailer.
    const bool cut = secondHeader && !endSeen && !Contains(text, "stream") && !Contains(text, "trailer") &&
                     !Contains(text, "xref");
    // A stream, or a dictionary cut between its entries, that the end of
    // the file cut short is kept: its mending closes it.
    const bool cutAtEnd = !secondHeader && !endSeen && p >= size &&
                          (pdf::NextStreamKeyword(text, 0) != std::string_view::npos || pdf::ClosesWhereCut(text));
    if ((secondHeader || !endSeen) && !cut && !cutAtEnd)
        return text;   // incomplete: dropped, the scan resumes after it

    const int32_t number = ObjectNumberOf(text);
    // An object numbered where the new objects need room is left out, as
    // numbers past the limit are: the rest of the file is still rebuilt.
    if (number != 0 && !pdf::LeavesNewNumberRoom(number))
        return text;
    const std::string_view searched = dataFrom == 0 ? text : text.substr(0, dataFrom - start);
    const ObjectKind kind = Classify(searched, number);
    // New objects are numbered above every number found or named: a lost
    // object that pages still name keeps its number.
    m_highestObjectNumber = std::max({m_highestObjectNumber, number, pdf::HighestReferencedNumber(text)});
    if (kind == ObjectKind::Ordinary) {
        // A page is never a stream and never has a /Subtype.
        const bool stream = pdf::TextBeforeStreamData(searched).size() < searched.size();
        const auto pageLike = [searched] {
            const pdf::Dictionary dictionary = pdf::ReadObjectDictionary(searched);
            return pdf::HasPageEntries(dictionary) && dictionary.Find("/Subtype") == nullptr;
        };
        if (!stream && pdf::MayHavePageEntries(searched) && pageLike()) {
            NoteDefinition(number, text, {.candidate = static_cast<int64_t>(m_pageCandidates.size())});
            m_pageCandidates.push_back({number, text, kind});
        } else {
            AppendObject(text, number);
            NoteDefinition(number, text, {.written = m_lastOffset});
        }
        if (!stream && MayOrderPages(searched))
            m_hintObjects.insert_or_assign(number, text);
    } else {
        NoteDefinition(number, text, {.special = static_cast<int64_t>(m_specialRecords.size())});
        m_specialRecords.push_back({number, text, kind});
        const size_t parentAt = searched.find("/Parent");
        if (parentAt != std::string_view::npos)
            m_nodeParents.try_emplace(number, NumberAfterParent(searched, parentAt));
    }
    return text;
}

int32_t CAdvancedRebuildCls::ObjectNumberOf(std::string_view text) const
{
    if (!IsProcessRunning())
        return 0;
    // Blanks may stand before the header on its line.
    return LeadingNumber(text);
}

ObjectKind CAdvancedRebuildCls::Classify(std::string_view text, int32_t number)
{
    if (!IsProcessRunning())
        return ObjectKind::Ordinary;
    // An object or cross-reference stream holds other objects' text; it is
    // never a page, a node or a catalog itself. Stream data is not looked at:
    // a page's content may show the text "/Catalog".
    const std::string_view said = pdf::TextBeforeStreamData(text);
    if (pdf::IsStructureStream(said))
        return ObjectKind::Ordinary;
    if (Contains(said, "/Page")) {
        // A catalog names "/Pages" too, so it lands here as a page-tree node.
        if (Contains(said, "/Pages"))
            return ObjectKind::PageTree;
        const size_t parentAt = text.find("/Parent");
        if (parentAt != std::string_view::npos)
            m_levelPairs.push_back({number, NumberAfterParent(text, parentAt)});
        return ObjectKind::Page;
    }
    if (Contains(said, "/Catalog"))
        return ObjectKind::Catalog;
    return ObjectKind::Ordinary;
}

std::string_view CAdvancedRebuildCls::ReadTrailerTail(uint64_t start) const
{
    const uint64_t size = m_fileBuffer.size();
    uint64_t p = start;
    while (p < size && IsProcessRunning()) {
        const std::string_view line = ReadLine(p);
        p += line.size() + 1;
        if (line == "startxref" || line == "%%EOF")
            break;
    }
    return m_fileBuffer.view().substr(start, std::min(p, size) - start);
}

void CAdvancedRebuildCls::AppendObject(std::string_view text, int32_t number, pdf::MendingForecast* forecast)
{
    const auto mended = m_objectMending ? m_objectMending->Mended(text, forecast) : std::nullopt;
    AppendBytes(mended ? std::string_view(*mended) : text, number);
}

void CAdvancedRebuildCls::AppendPage(const ObjectRecord& page, int32_t number, pdf::MendingForecast* forecast)
{
    auto written = m_objectMending ? m_objectMending->Mended(page.text, forecast) : std::nullopt;
    if (m_typedAnew.contains(page.number))
        if (auto typed = pdf::WithPageType(written ? std::string_view(*written) : page.text))
            written = std::move(typed);
    if (number != page.number) {
        written = pdf::Renumbered(written ? std::string_view(*written) : page.text, number);
        if (!written)
            return;
    }
    AppendBytes(written ? std::string_view(*written) : page.text, number);
}

void CAdvancedRebuildCls::AppendBytes(std::string_view bytes, int32_t number)
{
    m_lastOffset = static_cast<int64_t>(m_outputFile.Position()) + 1;
    m_outputFile.Write("\n");
    m_outputFile.Write(bytes);
    m_outputFile.Write("\n");
    RecordWritten(number, m_lastOffset);
}

void CAdvancedRebuildCls::RecordWritten(int32_t number, int64_t offset)
{
    m_writtenOffsets.Set(number, offset);
    ++m_writtenCount;
    m_highestWrittenNumber = std::max(m_highestWrittenNumber, number);
}

// Walks the source once: each pass consumes one object, one line without its
// terminator, or one terminator byte. False when the running flag stops it.
bool CAdvancedRebuildCls::ScanObjects()
{
    const uint64_t length = m_sourceLength;
    pdf::StreamBodies bodies(m_fileBuffer.view());
    pdf::PassedPages passed(m_fileBuffer);
    uint64_t p = 0;
    while (p <= length) {
        if (!IsProcessRunning())
            return false;
        passed.Passed(p);
        std::string_view line = ReadLine(p);
        if (line.empty())
            ++p;
        if (IsHeaderLine(line)) {
            bodies.NoteHeader(LeadingNumber(line), p);
            line = ReadObject(p, bodies);
        }
        if (!IsProcessRunning())
            return false;
        if (IsTrailerLine(line)) {
            m_lastTrailer = ReadTrailerTail(p);
            if (++m_trailerCount == 1)
                m_firstTrailer = m_lastTrailer;
        }
        SendRecoveryProgress(m_pNotifyWnd, ScanPermille(p, length));
        p += line.size();
    }
    return true;
}

ScannedDefinition::ScannedDefinition(int32_t number, int32_t generation, uint32_t sourceOffset, uint32_t length,
                                     DefinitionPlace place)
    : number(number), sourceOffset(sourceOffset), length(length), generation(static_cast<uint16_t>(generation))
{
    const auto [kind, at] = place.written >= 0   ? std::pair(Kind::Written, place.written)
                            : place.special >= 0 ? std::pair(Kind::Special, place.special)
                                                 : std::pair(Kind::Candidate, place.candidate);
    if (at > kHighestAt)
        throw std::length_error("definition place past 64 TiB");
    const bool none = at < 0;
    const auto value = static_cast<uint64_t>(none ? 0 : at);
    m_atLow = static_cast<uint32_t>(value);
    m_kindAndHigh = static_cast<uint16_t>((static_cast<unsigned>(none ? Kind::None : kind) << kKindShift) |
                                          static_cast<unsigned>(value >> 32));
}

DefinitionPlace ScannedDefinition::Place() const
{
    const auto at = static_cast<int64_t>((uint64_t{m_kindAndHigh & ((1u << kKindShift) - 1)} << 32) | m_atLow);
    switch (static_cast<Kind>(m_kindAndHigh >> kKindShift)) {
    case Kind::Written:
        return {.written = at};
    case Kind::Special:
        return {.special = at};
    case Kind::Candidate:
        return {.candidate = at};
    case Kind::None:
        break;
    }
    return {};
}

void CAdvancedRebuildCls::NoteDefinition(int32_t number, std::string_view text, DefinitionPlace place)
{
    const auto offset = static_cast<uint32_t>(text.data() - m_fileBuffer.data());
    const ScannedDefinition definition{number, pdf::HeaderGeneration(text), offset, static_cast<uint32_t>(text.size()),
                                       place};
    // Number 0 names no object: an ordinary one is written whatever the
    // choice, and counts in it only by its generation and its place among
    // the pages and nodes numbered 0. Of a stretch of those that name no
    // other object either, the latest of each generation stands for all, so
    // that lines of "0 0 obj" cost no record each.
    if (number == 0 && place.written >= 0 && !NamesAnyObject(text)) {
        const auto [latest, added] = m_plainZeroes.try_emplace(definition.generation, m_definitions.size());
        if (!added) {
            m_definitions[latest->second] = definition;
            return;
        }
    } else if (number == 0) {
        m_plainZeroes.clear();
    }
    m_definitions.push_back(definition);
}

void CAdvancedRebuildCls::KeepChosenDefinitions()
{
    const auto numberOf = [this](uint32_t index) { return std::optional(m_definitions[index].number); };
    const auto definitionOf = [this](uint32_t index) {
        return pdf::Definition{m_definitions[index].sourceOffset, m_definitions[index].generation};
    };
    std::vector<bool> dropped(m_specialRecords.size());
    std::vector<bool> droppedCandidates(m_pageCandidates.size());
    bool anyDropped = false;
    // The generation of each number defined more than once: the chosen one's.
    std::unordered_map<int32_t, int32_t> chosenGenerations;
    pdf::ChooseDefinitions(
        m_definitions.size(), numberOf, definitionOf, m_survivingTable,
        [this](const std::function<void(std::string_view)>& visit) {
            pdf::PassedPages passed(m_fileBuffer);
            for (const ScannedDefinition& definition : m_definitions)
                if (IsProcessRunning()) {
                    passed.Passed(definition.sourceOffset);
                    visit(m_fileBuffer.view().substr(definition.sourceOffset, definition.length));
                }
        },
        [&](std::span<const uint32_t> indexes, uint32_t chosen) {
            for (const size_t index : indexes) {
                const ScannedDefinition& definition = m_definitions[index];
                const DefinitionPlace place = definition.Place();
                if (index == chosen && place.written >= 0)
                    m_writtenOffsets.Set(definition.number, place.written);
                if (index != chosen && place.special >= 0) {
                    dropped[static_cast<size_t>(place.special)] = true;
                    anyDropped = true;
                }
                if (index != chosen && place.candidate >= 0)
                    droppedCandidates[static_cast<size_t>(place.candidate)] = true;
            }
            chosenGenerations.emplace(m_definitions[chosen].number, m_definitions[chosen].generation);
        });
    for (const ScannedDefinition& definition : m_definitions)
        if (definition.number != 0 && definition.generation != 0 && !chosenGenerations.contains(definition.number))
            m_generations[definition.number] = definition.generation;
    for (const auto& [number, generation] : chosenGenerations)
        if (number != 0 && generation != 0)
            m_generations[number] = generation;
    size_t candidates = 0;
    for (size_t i = 0; i < m_pageCandidates.size(); ++i)
        if (!droppedCandidates[i])
            m_pageCandidates[candidates++] = m_pageCandidates[i];
    m_pageCandidates.resize(candidates);
    if (!anyDropped)
        return;
    size_t kept = 0;
    for (size_t i = 0; i < m_specialRecords.size(); ++i)
        if (!dropped[i])
            m_specialRecords[kept++] = m_specialRecords[i];
    m_specialRecords.resize(kept);
    PairPagesWithParents();
}

// The pairs and node parents the scan noted, again from the records kept.
void CAdvancedRebuildCls::PairPagesWithParents()
{
    m_levelPairs.clear();
    m_nodeParents.clear();
    for (const ObjectRecord& record : m_specialRecords) {
        const std::string_view searched = pdf::TextBeforeStreamData(record.text);
        const size_t parentAt = searched.find("/Parent");
        if (parentAt == std::string_view::npos)
            continue;
        if (record.kind == ObjectKind::Page)
            m_levelPairs.push_back({record.number, NumberAfterParent(searched, parentAt)});
        m_nodeParents.try_emplace(record.number, NumberAfterParent(searched, parentAt));
    }
}

int32_t CAdvancedRebuildCls::GenerationOf(int32_t number) const
{
    const auto found = m_generations.find(number);
    return found == m_generations.end() ? 0 : found->second;
}
