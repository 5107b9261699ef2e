#pragma once
// The Advanced recovery engine. It trusts neither the cross-reference table
// nor the page tree of the damaged file: every object from a header line
// ("12 0 obj") to its "endobj" line is cut out as raw text, the page tree is
// rebuilt bottom-up from the pages' /Parent numbers (each node's kids in the
// order its surviving source node lists them), and a new file is written
// with a new catalog, placeholders for missing numbers (save long runs of
// them), a cross-reference table with true offsets and the source's
// encryption entries.
//
// One engine object serves one run; a second Run starts from scratch.
#include "engine_advanced/OutputFile.h"
#include "pdf/syntax/ByteSearch.h"
#include "pdf/mending/DefinitionChoice.h"
#include "pdf/source/SourceBytes.h"
#include "pdf/streams/StreamBodies.h"
#include "pdf/mending/ObjectMending.h"
#include "pdf/streams/TableSections.h"
#include "pdf/syntax/NumberTable.h"
#include "pdf/syntax/WideNumberTable.h"
#include "runstate/RecoveryProgress.h"
#include "runstate/RepairFacts.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

enum class ObjectKind : int32_t { Ordinary = 0, Page = 2, Catalog = 4, PageTree = 5 };

// One object cut out of the source. The text is a view into the source bytes,
// which the engine keeps for as long as any record exists.
struct ObjectRecord {
    int32_t number = 0;
    std::string_view text;
    ObjectKind kind = ObjectKind::Ordinary;
};

struct PagePair {
    int32_t child = 0;
    int32_t parent = 0;
    bool operator==(const PagePair&) const = default;
};

struct PageTreeNode {
    int32_t parent = 0;   // 0 for none
    int32_t number = 0;
    std::string text;
    int32_t count = 0;    // pages below the node
    std::vector<int32_t> kids;   // each once, in the order written
    int32_t parentEntry = 0;     // what the written /Parent names
};

// A page that a source node lists but that is gone, kept as a blank page.
struct BlankPage {
    int32_t number = 0;
    int32_t parent = 0;
    std::string mediaBox;
    std::string entries;   // the content that a cut left without its page, when it fills this place
};

// A page a source node lists again, written again under a number of its own.
struct PageCopy {
    int32_t number = 0;
    int32_t page = 0;
};

struct XrefEntry {
    int64_t offset = 0;
    int32_t number = 0;
};

// Where a definition the scan found went: into the output (ordinary
// objects, written as they are found), or which special record or page
// candidate holds it; -1 where not.
struct DefinitionPlace {
    int64_t written = -1;
    int64_t special = -1;
    int64_t candidate = -1;
};

// One definition the scan found, where it stands in the source: 20 bytes,
// as a file of millions of objects holds millions of them.
class ScannedDefinition {
public:
    // `generation` is one a header can give (0 to 65535).
    ScannedDefinition(int32_t number, int32_t generation, uint32_t sourceOffset, uint32_t length,
                      DefinitionPlace place);
    DefinitionPlace Place() const;

    int32_t number = 0;
    uint32_t sourceOffset = 0;
    uint32_t length = 0;
    uint16_t generation = 0;

private:
    // Which of the place's three it is, and its value.
    enum class Kind : uint8_t { None, Written, Special, Candidate };
    // The value in 46 bits (64 TiB of output): its top 14 bits under the
    // kind in the top 2 (beside the generation), the low 32 after.
    static constexpr int kKindShift = 14;
    static constexpr int64_t kHighestAt = (int64_t{1} << 46) - 1;
    uint16_t m_kindAndHigh = 0;
    uint32_t m_atLow = 0;
};
static_assert(sizeof(ScannedDefinition) == 20);

class CAdvancedRebuildCls {
public:
    // Receives WM_RECOVERY_PROGRESS; set by the caller, not owned.
    NotifyWindow* m_pNotifyWnd = nullptr;
    // What the last run found and did.
    RepairFacts m_facts;

    // Rebuilds source into output. 1 when output is a complete file, 0 on
    // failure or stop. A source that cannot be read, or a stop while it is
    // loaded, leaves output untouched.
    int Run(const std::filesystem::path& source, const std::filesystem::path& output);
    // Why the last run could not write its output: the system's error
    // number (0 when every write succeeded, or none was made).
    int OutputError() const { return m_outputFile.Error(); }
    // The source changed while the last run read it (its size or
    // modification time moved, or it shrank under the mapping): the run
    // failed for that, whatever else it met.
    bool SourceChanged() const { return m_fileBuffer.Changed(); }

    void Reset();

    // The building blocks, on the loaded source.
    std::string_view ReadLine(uint64_t position) const;
    std::string_view ReadObject(uint64_t start, pdf::StreamBodies& bodies);
    int32_t ObjectNumberOf(std::string_view text) const;
    ObjectKind Classify(std::string_view text, int32_t number);
    std::string_view ReadTrailerTail(uint64_t start) const;
    // `forecast`: the object's mending worked out ahead (pdf::MendingAhead).
    void AppendObject(std::string_view text, int32_t number, pdf::MendingForecast* forecast = nullptr);
    int32_t NodeParentOf(int32_t number) const;

private:
    bool LoadSource(const std::filesystem::path& source);
    int Rebuild(const std::filesystem::path& output);

    // Object index (first phase of the rebuild).
    bool ScanObjects();
    // A header line holds " G obj" after at least one byte (any generation,
    // not in a comment that names an object), and no number past the range
    // begins it. `line` lies in the source.
    bool IsHeaderLine(std::string_view line);
    // Whether, after a "%%EOF" line at `position` inside an object, a line
    // that ends with "endobj" comes before anything that begins another
    // object, table or trailer: then the marker is a comment.
    bool EndsFurtherOn(uint64_t position) const;
    void NoteDefinition(int32_t number, std::string_view text, DefinitionPlace place);
    // Of a number defined more than once, the definition that counts; the
    // others' special records and page candidates go, and the written
    // offset is the chosen one.
    void KeepChosenDefinitions();
    void PairPagesWithParents();
    // The generation of the object written under `number`.
    int32_t GenerationOf(int32_t number) const;
    // Where the cursor's keyword stands in `line` (which lies in the
    // source); npos when it does not.
    size_t KeywordIn(pdf::KeywordCursor& cursor, std::string_view line) const;
    // Binds the line ends and keywords to the source as loaded.
    void FindAheadIn(std::string_view source);
    void CaptureEncryption();

    // Page-tree repair.
    bool RepairPageTree();
    void FindSurvivingNonNodes();
    // False for 0, a number past the range, and a surviving object that is
    // not a node: a rebuilt node never takes such a number.
    bool CanNumberNode(int32_t number) const;
    void ReadSourceKids();
    void AdoptListedPages();
    void HangPagesWithoutNode();
    void ListRepeatsApart();
    void OrderPagesByHints();
    std::string_view ChosenCatalog() const;
    bool BuildLevel();
    bool BuildNode(int32_t number, const std::vector<int32_t>& kids);
    void AddListedKid(int32_t number, int32_t kid);
    bool IsAncestor(int32_t candidate, int32_t number) const;
    void PlaceLostKids();
    void ForEachPageInOrder(const std::function<void(int32_t)>& visit) const;
    void DropTrailingBlanks();
    void CountAndWriteNodes();
    int32_t ParentOrRoot(int32_t number) const;
    int32_t KnownParentOf(int32_t number) const;
    void FixUpRoot();
    void CarryInheritedAttributes();
    void ReadSourceCatalogEntries();
    std::string CatalogText() const;

    // Writer.
    void WriteCatalog();
    bool WriteKeptSpecialRecords();
    bool WriteRebuiltNodes();
    // What a cut took that the objects written still need (fonts,
    // resources, pages); the new pages join the top node's kids.
    bool WriteStandIns();
    void PlanTableSections();
    bool WritePlaceholders();
    bool WriteCrossReference();
    void WriteTrailer();
    void RecordWritten(int32_t number, int64_t offset);
    void AppendBytes(std::string_view bytes, int32_t number);
    // A page as written under `number`: mended, and typed as a page where
    // its /Type did not say so.
    void AppendPage(const ObjectRecord& page, int32_t number, pdf::MendingForecast* forecast = nullptr);

    // Source.
    pdf::SourceBytes m_fileBuffer;
    uint64_t m_sourceLength = 0;
    // What the source showed before its object streams were expanded.
    pdf::SourceFacts m_sourceFacts;
    // Line ends and the keywords of object lines, found ahead of the scan.
    mutable pdf::LineEnds m_lineEnds{{}};
    pdf::KeywordCursor m_headerKeyword{{}, {}};
    pdf::KeywordCursor m_endKeyword{{}, {}};

    // Scan results.
    int32_t m_highestObjectNumber = 0;   // H
    pdf::SurvivingTable m_survivingTable;   // read before the expansion, without what it moved
    // Blocks, not one array: no copy while it grows.
    std::deque<ScannedDefinition> m_definitions;
    // Of the ordinary objects numbered 0 that name no object, noted since the
    // last other definition numbered 0: the latest of each generation, by
    // its index in m_definitions. The ones it replaced change no choice.
    std::unordered_map<int32_t, size_t> m_plainZeroes;
    std::unordered_map<int32_t, int32_t> m_generations;   // written objects of a generation other than 0
    std::vector<ObjectRecord> m_specialRecords;
    // Objects that read like pages but do not say so; pages where a source
    // node lists them, else written as ordinary objects after the scan.
    std::vector<ObjectRecord> m_pageCandidates;
    std::unordered_set<int32_t> m_typedAnew;   // pages written with "/Type /Page"
    // Ordinary objects that may tell the pages' order (outline items, name
    // trees, destinations), for a tree that is lost whole.
    std::unordered_map<int32_t, std::string_view> m_hintObjects;
    std::unordered_map<int32_t, int32_t> m_nodeParents;   // first special record with /Parent, by number
    std::string_view m_firstTrailer;
    std::string_view m_lastTrailer;
    int32_t m_trailerCount = 0;
    std::string m_encryptionText;
    std::string m_sourceCatalogEntries;   // the source catalog's other entries, one a line

    // Page-tree repair.
    std::vector<PagePair> m_levelPairs;
    std::vector<PagePair> m_nextPairs;
    std::vector<PageTreeNode> m_rebuiltNodes;
    std::unordered_map<int32_t, size_t> m_nodeIndex;   // node number -> m_rebuiltNodes index
    std::unordered_set<int32_t> m_rootKids;
    std::unordered_set<int32_t> m_listedKids;   // every kid of a rebuilt node
    std::vector<BlankPage> m_blankPages;
    std::vector<PageCopy> m_pageCopies;
    pdf::NumberTable<bool> m_notNodes;   // surviving objects that are no node
    // Each surviving source node's Kids, by node number (its last definition).
    std::unordered_map<int32_t, std::vector<int32_t>> m_sourceKids;
    // For a kid whose own record names no parent: the source node listing it.
    std::unordered_map<int32_t, int32_t> m_listedBy;

    // Output.
    OutputFile m_outputFile;
    std::optional<pdf::ObjectMending> m_objectMending;   // every object written passes through it
    int64_t m_lastOffset = 0;
    pdf::WideNumberTable<int64_t> m_writtenOffsets{-1};   // the last write of each number, 4 bytes while under 4 GiB
    int64_t m_writtenCount = 0;              // W: every write, duplicates included
    int32_t m_highestWrittenNumber = 0;
    std::vector<pdf::TableSection> m_tableSections;   // what the table lists
    std::vector<XrefEntry> m_placeholderEntries;   // ascending numbers
    int64_t m_tableOffset = 0;
    int64_t m_tableCount = 0;                // lines of the table, and /Size
};
