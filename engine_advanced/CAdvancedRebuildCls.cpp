#include "engine_advanced/CAdvancedRebuildCls.h"

#include "pdf/pages/DeclaredPages.h"
#include "pdf/streams/ObjectStreams.h"
#include "pdf/source/ReadOnlyFile.h"
#include "pdf/syntax/ByteSearch.h"
#include "pdf/syntax/SplitHeaders.h"
#include "runstate/RecoveryJob.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <system_error>

namespace {

// Large enough that the system calls cost nothing beside the copy, small
// enough that a stop during the load is seen at once.
constexpr size_t kLoadBlock = size_t{4} << 20;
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

// Reads the whole source in blocks, polling the running flag between blocks.
// False when the source cannot be read or is too large; nothing is created.
bool CAdvancedRebuildCls::LoadSource(const std::filesystem::path& source)
{
    const pdf::ReadOnlyFile file(source);
    if (file.fd() < 0)
        return false;
    struct stat info {};
    if (::fstat(file.fd(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    m_sourceLength = static_cast<uint64_t>(info.st_size);
    if (m_sourceLength > kLargestSource)
        return false;

    // Uninitialised: zero-filling the buffer before reading into it cost as
    // much as the read.
    m_fileBuffer.Allocate(static_cast<size_t>(m_sourceLength));
    uint64_t held = 0;
    while (held < m_sourceLength && IsProcessRunning()) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(kLoadBlock, m_sourceLength - held));
        const ssize_t n = ::read(file.fd(), m_fileBuffer.data() + held, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw std::system_error(errno, std::generic_category(), "cannot read the source file");
        held += static_cast<uint64_t>(n);
        SendRecoveryProgress(m_pNotifyWnd, 0);
        if (n == 0)
            break;
    }
    m_fileBuffer.Shrink(static_cast<size_t>(held));
    m_facts.objectStreams = pdf::FindBytes(m_fileBuffer.view(), "/ObjStm") != std::string_view::npos;
    pdf::JoinSplitObjectHeaders(m_fileBuffer.data(), m_fileBuffer.size());
    m_sourceFacts = pdf::ReadSourceFacts(m_fileBuffer.view());
    m_survivingTable = pdf::ReadSurvivingTables(m_fileBuffer.view());
    // Objects packed in object streams become plain objects the scan can
    // see; the table's offsets then no longer name the objects after them.
    if (auto expanded = ExpandObjectStreams(m_fileBuffer.view())) {
        pdf::KeepEntriesBeforeChanges(m_survivingTable, m_fileBuffer.view(), expanded->view());
        m_fileBuffer = std::move(*expanded);
        m_sourceLength = m_fileBuffer.size();
    }
    FindAheadIn(m_fileBuffer.view());
    return true;
}

int CAdvancedRebuildCls::Rebuild(const std::filesystem::path& output)
{
    if (!IsProcessRunning())
        return 0;
    if (!m_outputFile.Create(output))
        return 0;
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
