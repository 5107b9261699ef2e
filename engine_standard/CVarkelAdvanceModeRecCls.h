#pragma once
// The Standard recovery engine. It reads the whole source into memory, pairs
// object headers with "endobj" and trailers with "%%EOF" line by line, and
// writes a rebuilt file around the objects it found: a flat page tree (pages
// in the order of the source's tree where it survives), a new catalog, the
// surviving objects in source order, a cross-reference table.
//
// One engine serves one scan followed by one or more writes in sequence; each
// write starts from the state the scan and the earlier writes left. The state
// is public so that runs and tests can inspect what a scan found.
#include "engine_standard/EngineFile.h"
#include "pdf/mending/DefinitionChoice.h"
#include "pdf/source/SourceBytes.h"
#include "pdf/mending/ObjectMending.h"
#include "pdf/streams/InflationRecords.h"
#include "engine_standard/SpansInFileOrder.h"
#include "runstate/RecoveryProgress.h"
#include "runstate/RepairFacts.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace standard {
class CrossReference;
struct PageInFileOrder;
struct LineKeywords;
struct PageTreeSource;
struct TrailerCarryOver;
}

// One keyword found in a line: 'S' object header, 'E' object end, 'T'
// trailer, 'D' end-of-file marker. 8 bytes: a file of millions of objects
// holds two for each.
class MarkerRecord {
public:
    // `value`: 'S' the object number; 'T' the trailers' number; else 0 (each
    // below 2^30).
    MarkerRecord(char kind, uint32_t offset, int32_t value)
        : m_offset(offset), m_kind(Code(kind)), m_value(static_cast<uint32_t>(value))
    {
    }
    char kind() const { return kKinds[m_kind]; }
    uint32_t offset() const { return m_offset; }
    int32_t value() const { return static_cast<int32_t>(m_value); }

private:
    static constexpr char kKinds[] = {'S', 'E', 'T', 'D'};
    static constexpr uint32_t Code(char kind) { return kind == 'S' ? 0 : kind == 'E' ? 1 : kind == 'T' ? 2 : 3; }

    uint32_t m_offset;
    uint32_t m_kind : 2;
    uint32_t m_value : 30;
};

class CVarkelAdvanceModeRecCls {
public:
    // The number every trailer span carries.
    static constexpr int32_t kTrailerNumber = 999999999;

    CVarkelAdvanceModeRecCls() = default;
    ~CVarkelAdvanceModeRecCls();
    CVarkelAdvanceModeRecCls(const CVarkelAdvanceModeRecCls&) = delete;
    CVarkelAdvanceModeRecCls& operator=(const CVarkelAdvanceModeRecCls&) = delete;

    // Reads the source whole and builds the object table. True when the scan
    // completed, or was stopped after markers were found.
    bool ScanPdfObjects(const std::filesystem::path& source);
    // The repaired file: new catalog and flat page tree, then the objects.
    bool WriteRepairedPdf(const std::filesystem::path& output, const std::filesystem::path& source);
    // The rebuild without pages, nodes and catalogs (for listing images).
    bool WriteFallbackPdf(const std::filesystem::path& output, const std::filesystem::path& source);
    // The source changed since the scan mapped it (its size or modification
    // time moved, or it shrank under the mapping): both writes fail for it.
    bool SourceChanged() const { return m_fileBuffer.Changed(); }

    NotifyWindow* m_pNotifyWnd = nullptr;
    // What the last write found and did.
    RepairFacts m_facts;

    pdf::SourceBytes m_fileBuffer;
    // What the source showed before its object streams were expanded, and
    // the mending of the streams a write copies (one per write). Both writes
    // prove the same streams whole: what inflating them came to is kept from
    // the scan's source to its last write.
    pdf::SourceFacts m_sourceFacts;
    pdf::InflationRecords m_inflations;
    std::optional<pdf::ObjectMending> m_objectMending;
    uint64_t m_scanPosition = 0;
    // What the line walk found. Only the scan reads it; the first write
    // releases it. Blocks, not one array: no copy while it grows.
    std::deque<MarkerRecord> m_markers;
    standard::SpansInFileOrder m_objectsInFileOrder;
    uint32_t m_highestObjectNumber = 0;
    std::string m_rootNumberText;
    standard::EngineFile m_inputFile;
    standard::EngineFile m_outputFile;
    std::vector<uint32_t> m_removedOrdinals;
    uint32_t m_pageTreeNumber = 99999999;
    std::string m_pageTreeNumberText;
    std::string m_parentEntryText;
    int32_t m_catalogNumber = 0;
    bool m_catalogPending = true;
    std::set<std::string> m_extGStateNumbers;

    // The first and the last complete trailer of the source: the new trailer
    // takes its information, encryption and identifier entries from them.
    std::optional<ObjectSpan> m_firstTrailer;
    std::optional<ObjectSpan> m_lastTrailer;
    // The old catalog whose Pages entry was rewritten in full, and the node
    // that entry named before.
    std::optional<uint32_t> m_rewrittenCatalogOrdinal;
    int32_t m_sourcePagesRoot = 0;
    // The old page-tree nodes left out (the last definition of each number)
    // and each page's Parent as the source had it, by ordinal: what the
    // pages inherited stays known for every later write.
    std::map<int32_t, ObjectSpan> m_leftOutNodes;
    std::vector<std::pair<uint32_t, int32_t>> m_sourceParents;   // ascending ordinals
    // Objects whose searches stop before their stream data: the offset of
    // their header and the length of what the searches look at, in
    // ascending order of offset (the walk finds them in file order).
    std::vector<std::pair<uint32_t, uint32_t>> m_searchViewLengths;
    // Pages a node lists whose /Type does not say so, by the offset of their
    // header: written with "/Type /Page".
    std::unordered_set<uint32_t> m_typedAnew;

private:
    struct PagesPlan {
        int pageCount = 0;
        std::vector<std::string> kids;   // references in order; empty where a blank page goes
        // For each blank page: its place among the kids and its MediaBox.
        std::vector<std::pair<size_t, std::string>> blanks;
        std::string inheritedEntries;   // for the new node, "/Key value" each
        // For each page the tree lists again: its place among the kids and
        // the page it repeats, written again under a number of its own.
        std::vector<std::pair<size_t, ObjectSpan>> copies;
    };

    // Scanner.
    void WalkLines();
    // The markers of the line [start, end).
    void AddLineMarkers(standard::LineKeywords& keywords, uint64_t start, uint64_t end);
    // Appends a marker, first dropping the last one where the pairing could
    // never use it: a header numbered 0 begins an object only at an "endobj"
    // (after end-of-file markers) and ends one only after a header of
    // another number, so between two such headers it is neither.
    void AddMarker(const MarkerRecord& marker);
    void PairMarkers(const pdf::SurvivingTable& table);
    // Whether the bytes from `header` to the `next` header hold a stream.
    bool HoldsStream(const MarkerRecord& header, const MarkerRecord& next) const;
    void KeepChosenDefinitions(const pdf::SurvivingTable& table);
    void ReadRootNumber(const ObjectSpan& trailer);

    // Page-tree plan.
    bool PlanNodesAndGraphicsStates();
    void PlanPageTreeFromParents();
    void GiveFreshPageTreeNumberIfNone();
    void PlanCatalog();
    PagesPlan PlanPagesAndParents();
    std::vector<standard::PageInFileOrder> InHintedOrder(std::vector<standard::PageInFileOrder> pages) const;
    // Every number the left-out nodes' Kids name.
    std::unordered_set<int32_t> KidsOfLeftOutNodes() const;
    // The left-out nodes as the walk of the source's page tree reads them.
    standard::PageTreeSource SourcePageTree() const;
    void SetPageTreeNumber(uint32_t number);

    // Writers.
    struct NewObjects {
        int32_t rootNumber = 0;
        uint64_t catalogOffset = 0;
        int32_t nodeNumber = 0;
        uint64_t nodeOffset = 0;
    };
    bool WriteRepairedFile(const std::filesystem::path& output, const std::filesystem::path& source);
    bool WriteFallbackFile(const std::filesystem::path& output, const std::filesystem::path& source);
    bool OpenOutputAndSource(const std::filesystem::path& output, const std::filesystem::path& source);
    void RemoveDroppedOrdinals();
    std::string UsableRootNumberText() const;
    NewObjects WriteHeaderCatalogAndNode(const std::string& rootText, const std::string& nodeText,
                                         const std::string& count, const std::string& kids,
                                         const std::string& nodeEntries);
    // Writes the span (its streams mended) and lists it in the table; true
    // when what it wrote holds a stream whose "endstream" was lost.
    bool WriteBodySpan(standard::CrossReference& xref, const ObjectSpan& span);
    // The new node's object: count, kids and the entries it hands down.
    static std::string NodeObjectText(const std::string& nodeText, const std::string& count, const std::string& kids,
                                      const std::string& nodeEntries);
    // What a cut took that the objects written still need (fonts, resources,
    // pages), after them; the node again with the new pages as its kids.
    // The numbers of lost objects it wrote as null.
    std::vector<int32_t> WriteStandIns(standard::CrossReference& xref, const pdf::StandInPlan& plan, size_t filled,
                                       std::string kidsText, const PagesPlan& pages, int64_t pageCount,
                                       NewObjects& placed);
    void WriteTableAndTrailer(standard::CrossReference& xref, const std::string& rootText, const NewObjects& placed);
    // Numbers the blank pages and writes their references into `plan`.
    std::vector<int32_t> NumberBlankPages(PagesPlan& plan);
    // Each blank page shows the content of the stand-in page of its place, when there is one.
    void WriteBlankPages(standard::CrossReference& xref, const PagesPlan& plan, const std::vector<int32_t>& numbers,
                         const std::vector<pdf::StandInPage>& fill);
    // The same for the pages listed again: copies of the pages they repeat.
    std::vector<int32_t> NumberPageCopies(PagesPlan& plan);
    void WritePageCopies(standard::CrossReference& xref, const PagesPlan& plan, const std::vector<int32_t>& numbers);
    // The span's bytes as the write gives them: mended, and typed as a page
    // where the plan found one without its type; nullopt when they stand.
    std::optional<std::string> WrittenBytes(const ObjectSpan& span, std::string_view bytes);
    bool CloseBoth();
    // What the source's trailers say about information, encryption and identity.
    standard::TrailerCarryOver SourceTrailer() const;

    // The span's bytes, cut at the end of the data.
    std::string_view SpanBytes(const ObjectSpan& span) const;
    // What every search looks at: the span's bytes up to the first NUL
    // outside a string, and before the stream data of an object listed in
    // m_searchViewLengths. Read from the span where the scan recorded it.
    std::string_view ObjectText(const ObjectSpan& span) const;
    std::string_view SearchedText(const ObjectSpan& span) const;
    // Overwrites `space` bytes at `at` within the span of `ordinal` with
    // `entry` (see pdf::RewriteInPlace) and records anew what the searches
    // of that span and of its copies look at.
    bool RewriteInSpan(uint32_t ordinal, size_t at, size_t space, std::string_view entry);
};
