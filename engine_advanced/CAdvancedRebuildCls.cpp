#include "engine_advanced/CAdvancedRebuildCls.h"

#include "pdf/pages/DeclaredPages.h"
#include "pdf/source/SourceLoad.h"
#include "runstate/RecoveryJob.h"

#include <algorithm>
#include <utility>

namespace {

// Offsets inside the source are 32-bit; a larger source is refused unread.
constexpr uint64_t kLargestSource = (uint64_t{1} << 32) - 1;

}  // namespace

int CAdvancedRebuildCls::Run(const std::filesystem::path& source, const std::filesystem::path& output)
{
    if (!IsProcessRunning())
        return 0;
    Reset();
    int result = 0;
    try {
        if (LoadSource(source))
            result = Rebuild(output);
    } catch (...) {
        // A read or write error: the run fails; the page says what the user sees.
        result = 0;
    }
    // Bytes of another file may have been mixed in: no repair.
    if (m_fileBuffer.Changed())
        result = 0;
    if (result == 0)
        m_outputFile.CloseQuietly();
    return result;
}

void CAdvancedRebuildCls::Reset()
{
    m_outputFile.CloseQuietly();
    m_facts = {};
    m_fileBuffer.Release();
    FindAheadIn({});
    m_sourceLength = 0;
    m_sourceFacts = {};
    m_objectMending.reset();
    m_highestObjectNumber = 0;
    m_survivingTable.clear();
    m_definitions.clear();
    m_plainZeroes.clear();
    m_generations.clear();
    m_specialRecords.clear();
    m_pageCandidates.clear();
    m_typedAnew.clear();
    m_hintObjects.clear();
    m_nodeParents.clear();
    m_firstTrailer = {};
    m_lastTrailer = {};
    m_trailerCount = 0;
    m_encryptionText.clear();
    m_sourceCatalogEntries.clear();
    m_levelPairs.clear();
    m_nextPairs.clear();
    m_rebuiltNodes.clear();
    m_nodeIndex.clear();
    m_rootKids.clear();
    m_listedKids.clear();
    m_blankPages.clear();
    m_pageCopies.clear();
    m_notNodes.Clear();
    m_sourceKids.clear();
    m_listedBy.clear();
    m_lastOffset = 0;
    m_writtenOffsets.Clear();
    m_writtenCount = 0;
    m_highestWrittenNumber = 0;
    m_tableSections.clear();
    m_placeholderEntries.clear();
}

// Maps the source (or reads it where it cannot be mapped safely). False
// when the source cannot be read or is too large; nothing is created.
bool CAdvancedRebuildCls::LoadSource(const std::filesystem::path& source)
{
    if (!m_fileBuffer.Map(source, kLargestSource))
        return false;
    m_sourceLength = m_fileBuffer.size();
    SendRecoveryProgress(m_pNotifyWnd, 0);
    pdf::LoadedSource loaded = pdf::ReadLoadedSource(m_fileBuffer);
    m_facts.objectStreams = loaded.objectStreams;
    m_sourceFacts = loaded.facts;
    m_survivingTable = std::move(loaded.table);
    m_sourceLength = m_fileBuffer.size();
    FindAheadIn(m_fileBuffer.view());
    return true;
}

int CAdvancedRebuildCls::Rebuild(const std::filesystem::path& output)
{
    if (!IsProcessRunning())
        return 0;
    if (!m_outputFile.Create(output))
        return 0;
    m_outputFile.CopySpansOf(&m_fileBuffer);
    m_outputFile.Write("%PDF-1.4\r");
    m_objectMending.emplace(m_fileBuffer.view(), m_sourceFacts);

    if (!ScanObjects())
        return 0;
    KeepChosenDefinitions();
    CaptureEncryption();

    // Without a page the stand-ins may still find content whose page was
    // lost: an empty top node takes what they add.
    const bool pagesFound = RepairPageTree();
    if (!IsProcessRunning() || (!pagesFound && !m_rebuiltNodes.empty()))
        return 0;
    if (!pagesFound && m_objectMending->PlanStandIns(m_highestObjectNumber + 1).pages.empty())
        return 0;
    if (!pagesFound)
        m_rebuiltNodes.push_back({0, m_highestObjectNumber + 1,
                                  std::to_string(m_highestObjectNumber + 1) +
                                      " 0 obj\r<< \r/Type /Pages \r/Kids [  ] \r/Count 0 \r>> \rendobj\r",
                                  0, {}, 0});
    CarryInheritedAttributes();
    ReadSourceCatalogEntries();
    if (!IsProcessRunning())
        return 0;

    WriteCatalog();
    if (!IsProcessRunning() || !WriteKeptSpecialRecords())
        return 0;
    if (!IsProcessRunning())
        return 0;
    FixUpRoot();
    if (!WriteStandIns() || (!pagesFound && m_rebuiltNodes.back().count == 0))
        return 0;
    m_facts.pages = m_rebuiltNodes.back().count;
    m_facts.encrypted = !m_encryptionText.empty();
    for (const ObjectRecord& record : m_specialRecords)
        if (const auto declared = record.kind == ObjectKind::PageTree ? pdf::TopNodePageCount(record.text) : std::nullopt)
            m_facts.pagesDeclared = std::max(m_facts.pagesDeclared.value_or(0), *declared);
    if (!IsProcessRunning() || !WriteRebuiltNodes())
        return 0;
    if (!IsProcessRunning() || !WritePlaceholders())
        return 0;
    if (!IsProcessRunning() || !WriteCrossReference())
        return 0;
    if (!IsProcessRunning())
        return 0;
    WriteTrailer();
    m_outputFile.Close();
    // Placeholders stand in for lost numbers; they are not objects found.
    // The new objects are numbered above every number found or named.
    m_facts.objects = static_cast<int64_t>(m_writtenOffsets.Count());
    int64_t found = 0;
    m_writtenOffsets.ForEach([this, &found](int32_t number, int64_t) { found += number <= m_highestObjectNumber; });
    m_facts.missingObjects = std::max<int64_t>(0, int64_t{m_highestObjectNumber} - found);
    m_facts.streamsMended = m_objectMending->StreamsMended();
    m_facts.contentStreamsMended = m_objectMending->ContentStreamsMended();
    m_facts.sourceObjects = m_objectMending->SourceObjects();
    return 1;
}
