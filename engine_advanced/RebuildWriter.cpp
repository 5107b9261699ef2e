// The writer: new catalog, kept special records, rebuilt nodes and the blank
// pages that keep lost pages' places, placeholders
// for missing numbers, the cross-reference table and the trailer. Every line
// ends in CR alone; objects are framed by LF. Where the table leaves out a
// long run of missing numbers, those numbers get no placeholder either.
#include "engine_advanced/CAdvancedRebuildCls.h"

#include "pdf/mending/MendingAhead.h"
#include "pdf/source/PassedPages.h"
#include "pdf/syntax/ObjectNumberRange.h"
#include "pdf/streams/TableEntries.h"
#include "pdf/streams/TableSections.h"
#include "runstate/RecoveryJob.h"

#include <algorithm>

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

constexpr std::string_view kFreeHead = "0000000000 65535 f \r";

// The table goes to the file in pieces of about this size.
constexpr size_t kTablePiece = size_t{1} << 20;

std::string PlaceholderText(int32_t number)
{
    return std::to_string(number) + " 0 obj\n<<RAW DATA>>\nendobj";
}

}  // namespace

// The new catalog is written without a closing LF.
void CAdvancedRebuildCls::WriteCatalog()
{
    const std::string text = CatalogText();
    m_lastOffset = static_cast<int64_t>(m_outputFile.Position()) + 1;
    m_outputFile.Write("\n");
    m_outputFile.Write(text);
    RecordWritten(m_highestObjectNumber + 10, m_lastOffset);
}

// Pages and the file's own nodes that were not rebuilt, in scan order.
// Catalogs without "/Pages" are left out: the new catalog replaces them.
// Their mending is worked out ahead on the other processors.
bool CAdvancedRebuildCls::WriteKeptSpecialRecords()
{
    std::vector<const ObjectRecord*> kept;
    for (const ObjectRecord& record : m_specialRecords) {
        if (!IsProcessRunning())
            return false;
        if (record.kind != ObjectKind::Catalog && !m_nodeIndex.contains(record.number))
            kept.push_back(&record);
    }
    uint64_t bytes = 0;
    for (const ObjectRecord* record : kept)
        bytes += record->text.size();
    std::optional<pdf::MendingAhead> ahead;
    if (m_objectMending && pdf::MendingAheadPays(bytes, kept.size()))
        ahead.emplace(*m_objectMending, kept.size(), [&kept](size_t index) { return kept[index]->text; });
    for (size_t index = 0; index < kept.size(); ++index) {
        if (!IsProcessRunning())
            return false;
        const ObjectRecord& record = *kept[index];
        auto forecast = ahead ? ahead->Take(index) : std::nullopt;
        pdf::MendingForecast* given = forecast ? &*forecast : nullptr;
        if (record.kind == ObjectKind::Page)
            AppendPage(record, record.number, given);
        else
            AppendObject(record.text, record.number, given);
    }
    return true;
}

bool CAdvancedRebuildCls::WriteRebuiltNodes()
{
    for (const PageTreeNode& node : m_rebuiltNodes) {
        if (!IsProcessRunning())
            return false;
        AppendObject(node.text, node.number);
    }
    for (const BlankPage& blank : m_blankPages) {
        if (!IsProcessRunning())
            return false;
        AppendObject(std::to_string(blank.number) + " 0 obj\r<< \r/Type /Page \r/Parent " + std::to_string(blank.parent) +
                         " " + std::to_string(GenerationOf(blank.parent)) + " R \r/MediaBox " + blank.mediaBox + " \r" +
                         blank.entries + ">> \rendobj\r",
                     blank.number);
    }
    std::unordered_map<int32_t, const ObjectRecord*> pages;
    for (const ObjectRecord& record : m_specialRecords)
        if (record.kind == ObjectKind::Page)
            pages.insert_or_assign(record.number, &record);   // the last definition
    for (const PageCopy& copy : m_pageCopies) {
        if (!IsProcessRunning())
            return false;
        if (const auto page = pages.find(copy.page); page != pages.end())
            AppendPage(*page->second, copy.number);
    }
    return true;
}

bool CAdvancedRebuildCls::WriteStandIns()
{
    PageTreeNode& top = m_rebuiltNodes.back();
    int64_t firstFree = std::max<int64_t>(m_highestWrittenNumber, int64_t{m_highestObjectNumber} + 10 +
                                                                      static_cast<int64_t>(m_blankPages.size()));
    for (const PageTreeNode& node : m_rebuiltNodes)
        firstFree = std::max<int64_t>(firstFree, node.number);
    if (firstFree >= pdf::kHighestObjectNumber)
        return true;
    for (const PageTreeNode& node : m_rebuiltNodes)
        m_objectMending->NoteNode(node.text);
    pdf::PassedPages passed(m_fileBuffer);
    const pdf::StandInPlan plan = m_objectMending->PlanStandIns(
        static_cast<int32_t>(firstFree + 1), [&passed](std::string_view text) { passed.Passed(text); });
    if (!IsProcessRunning())
        return false;
    // Pages whose node handed down the /Resources it lost take the rebuilt
    // ones from the top node.
    if (constexpr std::string_view end = ">> \rendobj\r";
        !plan.inheritedResources.empty() && top.text.find("/Resources") == std::string::npos &&
        top.text.ends_with(end))
        top.text.insert(top.text.size() - end.size(), "/Resources " + plan.inheritedResources + " \r");
    int64_t next = std::max<int64_t>(firstFree, plan.highestNumber) + 1;
    if (next + static_cast<int64_t>(plan.pages.size()) > pdf::kHighestObjectNumber)
        return true;
    for (const pdf::StandInObject& object : plan.objects) {
        if (!IsProcessRunning())
            return false;
        AppendObject(object.text, object.number);
    }
    // The blank pages that keep lost kids' places show the content first.
    const size_t filled = std::min(m_blankPages.size(), plan.pages.size());
    std::unordered_set<int32_t> filledPages;
    for (size_t i = 0; i < filled; ++i) {
        m_blankPages[i].entries = plan.pages[i].entries;
        filledPages.insert(m_blankPages[i].number);
    }
    // Their places; none when the walk does not count the top node's pages.
    std::vector<int64_t> places;
    int64_t place = 0;
    if (filled > 0)
        ForEachPageInOrder([&](int32_t page) {
            ++place;
            if (filledPages.contains(page))
                places.push_back(place);
        });
    if (place != top.count)
        places.clear();
    constexpr std::string_view kidsEnd = " ] \r/Count ";
    const size_t at = top.text.find(kidsEnd);
    const size_t countEnd = at == std::string::npos ? at : top.text.find(" \r", at + kidsEnd.size());
    if (filled < plan.pages.size() && countEnd != std::string::npos) {
        std::string kids;
        for (size_t i = filled; i < plan.pages.size(); ++i) {
            const auto number = static_cast<int32_t>(next++);
            AppendObject(pdf::StandInPageText(number, top.number, plan.pages[i].mediaBox, plan.pages[i].entries),
                         number);
            kids += " " + std::to_string(number) + " 0 R";
            places.push_back(int64_t{top.count} + static_cast<int64_t>(i - filled) + 1);
        }
        top.count += static_cast<int32_t>(plan.pages.size() - filled);
        top.text = top.text.substr(0, at) + kids + std::string(kidsEnd) + std::to_string(top.count) +
                   top.text.substr(countEnd);
    }
    m_facts.fontsSubstituted = plan.fontsSubstituted;
    m_facts.resourcesRebuilt = plan.resourcesRebuilt;
    m_facts.pagesFromOrphanedContent = plan.pagesFromOrphanedContent;
    m_facts.fontsNotRecovered = plan.fontsNotRecovered;
    m_facts.orphanedContentPages = places.size() == plan.pages.size() ? std::move(places) : std::vector<int64_t>{};
    return true;
}

void CAdvancedRebuildCls::PlanTableSections()
{
    // Two walks over the table: a copy of its numbers cost 4 bytes an
    // object.
    pdf::TableSectionPlan plan;
    m_writtenOffsets.ForEach([&plan](int32_t number, int64_t) {
        if (number > 0)
            plan.Count(number);
    });
    const int64_t last = std::max<int64_t>(m_highestObjectNumber, m_writtenCount);
    plan.EndCount(static_cast<int32_t>(std::max<int64_t>(m_highestWrittenNumber, last)));
    m_writtenOffsets.ForEach([&plan](int32_t number, int64_t) {
        if (number > 0)
            plan.Place(number);
    });
    m_tableSections = plan.Finish();
}

// Every number from 1 to the larger of H and the written count that has no
// object and stands in the table gets a "RAW DATA" placeholder, listed as a
// free entry.
bool CAdvancedRebuildCls::WritePlaceholders()
{
    PlanTableSections();
    const int64_t last = std::max<int64_t>(m_highestObjectNumber, m_writtenCount);
    for (const pdf::TableSection& section : m_tableSections) {
        const int64_t end = std::min(last, section.first + section.count - 1);
        for (int64_t n = std::max<int64_t>(1, section.first); n <= end; ++n) {
            if (!IsProcessRunning())
                return false;
            const int32_t number = static_cast<int32_t>(n);
            if (m_writtenOffsets.Contains(number))
                continue;
            m_lastOffset = static_cast<int64_t>(m_outputFile.Position()) + 1;
            m_outputFile.Write("\n");
            m_outputFile.Write(PlaceholderText(number));
            m_outputFile.Write("\n");
            m_placeholderEntries.push_back({m_lastOffset, number});
        }
    }
    return true;
}

// One line for every number the sections hold, from 0 to the highest that
// was written or given a placeholder; a number with neither is free.
bool CAdvancedRebuildCls::WriteCrossReference()
{
    const pdf::TableSection& lastSection = m_tableSections.back();
    m_tableOffset = static_cast<int64_t>(m_outputFile.Position());
    m_tableCount = lastSection.first + lastSection.count;

    std::string piece = "xref\r";
    // As much room as the table takes, up to a piece: a million-entry
    // table is written in pieces, a ten-entry one needs no mebibyte.
    piece.reserve(std::min<size_t>(kTablePiece, 20 * static_cast<size_t>(pdf::ListedEntries(m_tableSections))) + 64);
    auto placeholder = m_placeholderEntries.begin();
    for (const pdf::TableSection& section : m_tableSections) {
        piece += std::to_string(section.first) + " " + std::to_string(section.count) + " \r";
        for (int64_t n = section.first; n < section.first + section.count; ++n) {
            if (!IsProcessRunning()) {
                m_outputFile.Write(piece);   // a stopped table keeps what it wrote
                return false;
            }
            if (piece.size() >= kTablePiece) {
                m_outputFile.Write(piece);
                piece.clear();
            }
            const auto number = static_cast<int32_t>(n);
            while (placeholder != m_placeholderEntries.end() && placeholder->number < number)
                ++placeholder;
            // The offset is written whole: the low 32 bits alone would turn
            // offsets past 2 GiB negative.
            const int64_t written = number == 0 ? -1 : m_writtenOffsets.Get(number);
            if (written >= 0)
                pdf::AppendTableEntry(piece, written, GenerationOf(number), 'n', " \r");
            else if (placeholder != m_placeholderEntries.end() && placeholder->number == number)
                pdf::AppendTableEntry(piece, placeholder->offset, 0, 'f', " \r");
            else
                piece += kFreeHead;
        }
    }
    m_outputFile.Write(piece);
    return true;
}

void CAdvancedRebuildCls::WriteTrailer()
{
    m_outputFile.Write("trailer\r");
    m_outputFile.Write("<<\r");
    m_outputFile.Write("/Size " + std::to_string(m_tableCount) + "\r");
    m_outputFile.Write("/Root " + std::to_string(m_highestObjectNumber + 10) + " 0 R \r" + m_encryptionText);
    m_outputFile.Write(">>\r");
    m_outputFile.Write("startxref\r");
    m_outputFile.Write(std::to_string(m_tableOffset) + "\r");
    m_outputFile.Write("%%EOF\r");
}
