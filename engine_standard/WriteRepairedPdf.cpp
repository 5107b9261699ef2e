// The repaired file of the Standard mode: header, new catalog, new flat node,
// the surviving objects in source order (corrected in place), empty objects
// for the graphics states, then the cross-reference table and trailer.
#include "engine_standard/CVarkelAdvanceModeRecCls.h"
#include "engine_standard/CrossReference.h"
#include "pdf/mending/MendingAhead.h"
#include "pdf/pages/DeclaredPages.h"
#include "pdf/syntax/ObjectNumberRange.h"
#include "pdf/pages/PageDictionary.h"
#include "pdf/source/PassedPages.h"

#include <algorithm>
#include <numeric>
#include "runstate/RecoveryJob.h"

using namespace standard;

bool CVarkelAdvanceModeRecCls::WriteRepairedPdf(const std::filesystem::path& output,
                                                const std::filesystem::path& source)
{
    if (!IsProcessRunning())
        return false;
    ++m_highestObjectNumber;
    try {
        const bool written = WriteRepairedFile(output, source);
        // A stopped write leaves the output open; what it wrote is on disk all the same.
        m_outputFile.Flush();
        // Bytes of another file may have been mixed in: no repair.
        return written && !m_fileBuffer.Changed();
    } catch (...) {
        return false;
    }
}

bool CVarkelAdvanceModeRecCls::WriteRepairedFile(const std::filesystem::path& output,
                                                 const std::filesystem::path& source)
{
    if (!OpenOutputAndSource(output, source))
        return false;
    // Every number found or named: the write has just taken the number above.
    const uint32_t highestFound = m_highestObjectNumber - 1;
    if (!PlanNodesAndGraphicsStates())
        PlanPageTreeFromParents();
    if (!IsProcessRunning())
        return false;
    GiveFreshPageTreeNumberIfNone();
    PlanCatalog();
    PagesPlan pages = PlanPagesAndParents();
    if (!IsProcessRunning())
        return false;
    // What the scan saw of the source stays.
    const bool objectStreams = m_facts.objectStreams;
    m_facts = {};
    m_facts.objectStreams = objectStreams;
    for (const auto& [number, span] : m_leftOutNodes)
        if (const auto declared = pdf::TopNodePageCount(ObjectText(span)))
            m_facts.pagesDeclared = std::max(m_facts.pagesDeclared.value_or(0), *declared);

    std::string rootText = UsableRootNumberText();
    // The catalog and the node never share a number: a Parent entry can name
    // a lost node numbered like the fresh catalog, and one object can look
    // like both a node and a catalog.
    if (rootText == m_pageTreeNumberText)
        rootText = std::to_string(++m_highestObjectNumber);
    const std::vector<int32_t> blankNumbers = NumberBlankPages(pages);
    const std::vector<int32_t> copyNumbers = NumberPageCopies(pages);
    const size_t pageCount = static_cast<size_t>(pages.pageCount) + blankNumbers.size() + copyNumbers.size();
    m_facts.pages = static_cast<int>(pageCount);
    std::string kidsText;
    for (const std::string& kid : pages.kids)
        kidsText += kid;
    NewObjects placed = WriteHeaderCatalogAndNode(rootText, m_pageTreeNumberText, std::to_string(pageCount), kidsText,
                                                  pages.inheritedEntries);
    if (!IsProcessRunning())
        return false;
    RemoveDroppedOrdinals();
    if (!IsProcessRunning())
        return false;

    CrossReference xref;
    WriteBody(xref);
    std::string fillers = "\r\n";
    for (const std::string& number : m_extGStateNumbers) {
        // A filler only stands in for a graphics state the body lacks.
        xref.DefineIfAbsent(std::stoi(number), m_outputFile.Written() + fillers.size());
        fillers += number + " 0 obj \r\n << >> \r\n endobj\r\n";
    }
    m_outputFile.Write(fillers);
    m_extGStateNumbers.clear();
    m_objectMending->NoteNode(NodeObjectText(m_pageTreeNumberText, std::to_string(pageCount), kidsText,
                                             pages.inheritedEntries));
    pdf::PassedPages passed(m_fileBuffer);
    const pdf::StandInPlan standIns = m_objectMending->PlanStandIns(
        static_cast<int32_t>(std::min<uint32_t>(m_highestObjectNumber + 1, pdf::kHighestObjectNumber)),
        [&passed](std::string_view text) { passed.Passed(text); });
    WriteBlankPages(xref, pages, blankNumbers, standIns.pages);
    WritePageCopies(xref, pages, copyNumbers);
    if (!IsProcessRunning())
        return false;
    const std::vector<int32_t> nulls = WriteStandIns(xref, standIns, std::min(blankNumbers.size(), standIns.pages.size()),
                                                     kidsText, pages, static_cast<int64_t>(pageCount), placed);
    if (!IsProcessRunning())
        return false;

    WriteTableAndTrailer(xref, rootText, placed);
    m_facts.objects = xref.Count();
    m_facts.streamsMended = m_objectMending->StreamsMended();
    m_facts.contentStreamsMended = m_objectMending->ContentStreamsMended();
    m_facts.sourceObjects = m_objectMending->SourceObjects();
    const int32_t highest = static_cast<int32_t>(std::min<uint32_t>(highestFound, INT32_MAX));
    // A lost object written as null is still missing.
    m_facts.missingObjects = highest - xref.Count(highest) +
                             std::count_if(nulls.begin(), nulls.end(), [highest](int32_t n) { return n <= highest; });
    return CloseBoth();
}

// The objects in file order, their mending worked out ahead on the other
// processors. A stop ends it where it is.
void CVarkelAdvanceModeRecCls::WriteBody(CrossReference& xref)
{
    const auto entries = m_objectsInFileOrder.begin();
    const auto spanAt = [entries](size_t index) -> const ObjectSpan& {
        return entries[static_cast<ptrdiff_t>(index)].span;
    };
    const size_t count = m_objectsInFileOrder.size();
    const uint64_t bytes = std::accumulate(entries, m_objectsInFileOrder.end(), uint64_t{0},
                                           [](uint64_t sum, const auto& entry) {
                                               return sum + static_cast<uint64_t>(std::max(entry.span.length, 0));
                                           });
    std::optional<pdf::MendingAhead> ahead;
    if (pdf::MendingAheadPays(bytes, count))
        ahead.emplace(*m_objectMending, count, [this, spanAt](size_t index) { return SpanBytes(spanAt(index)); });
    pdf::PassedPages passed(m_fileBuffer);
    for (size_t index = 0; index < count; ++index) {
        if (!IsProcessRunning())
            break;
        passed.Passed(spanAt(index).offset);
        auto forecast = ahead ? ahead->Take(index) : std::nullopt;
        if (WriteBodySpan(xref, spanAt(index), forecast ? &*forecast : nullptr))
            m_outputFile.Write("\r\nendstream\r\n");
    }
}

// Fresh numbers, above every number the rest of the output uses.
std::vector<int32_t> CVarkelAdvanceModeRecCls::NumberBlankPages(PagesPlan& plan)
{
    std::vector<int32_t> numbers;
    for (const auto& [slot, mediaBox] : plan.blanks) {
        if (m_highestObjectNumber >= pdf::kHighestObjectNumber)
            break;
        numbers.push_back(static_cast<int32_t>(++m_highestObjectNumber));
        plan.kids[slot] = std::to_string(numbers.back()) + " 0 R ";
    }
    return numbers;
}

std::vector<int32_t> CVarkelAdvanceModeRecCls::NumberPageCopies(PagesPlan& plan)
{
    std::vector<int32_t> numbers;
    for (const auto& [slot, span] : plan.copies) {
        if (m_highestObjectNumber >= pdf::kHighestObjectNumber) {
            plan.kids[slot].clear();   // no number left: the listing goes
            continue;
        }
        numbers.push_back(static_cast<int32_t>(++m_highestObjectNumber));
        plan.kids[slot] = std::to_string(numbers.back()) + " 0 R ";
    }
    return numbers;
}

void CVarkelAdvanceModeRecCls::WritePageCopies(CrossReference& xref, const PagesPlan& plan,
                                               const std::vector<int32_t>& numbers)
{
    for (size_t i = 0; i < numbers.size() && IsProcessRunning(); ++i) {
        const ObjectSpan& span = plan.copies[i].second;
        const std::string_view bytes = SpanBytes(span);
        const auto written = WrittenBytes(span, bytes);
        const auto copy = pdf::Renumbered(written ? std::string_view(*written) : bytes, numbers[i]);
        if (!copy)
            continue;
        xref.Define(numbers[i], m_outputFile.Written());
        m_outputFile.Write(*copy + "\r\n");
    }
}

std::vector<int32_t> CVarkelAdvanceModeRecCls::WriteStandIns(CrossReference& xref, const pdf::StandInPlan& plan,
                                                             size_t filled, std::string kidsText,
                                                             const PagesPlan& pages, int64_t pageCount,
                                                             NewObjects& placed)
{
    if (plan.highestNumber + static_cast<int64_t>(plan.pages.size()) > pdf::kHighestObjectNumber)
        return {};
    for (const pdf::StandInObject& object : plan.objects) {
        xref.Define(object.number, m_outputFile.Written());
        m_outputFile.Write(object.text);
    }
    m_highestObjectNumber = std::max<uint32_t>(m_highestObjectNumber, static_cast<uint32_t>(plan.highestNumber));
    // Pages whose node handed down the /Resources it lost take the rebuilt
    // ones from the node.
    std::string nodeEntries = pages.inheritedEntries;
    if (!plan.inheritedResources.empty() && nodeEntries.find("/Resources") == std::string::npos)
        nodeEntries += "/Resources" + plan.inheritedResources;
    if (filled < plan.pages.size() || nodeEntries != pages.inheritedEntries) {
        for (size_t i = filled; i < plan.pages.size(); ++i) {
            const auto number = static_cast<int32_t>(++m_highestObjectNumber);
            xref.Define(number, m_outputFile.Written());
            m_outputFile.Write(
                pdf::StandInPageText(number, placed.nodeNumber, plan.pages[i].mediaBox, plan.pages[i].entries));
            kidsText += std::to_string(number) + " 0 R ";
        }
        // The node written first keeps its place; the table names this one.
        placed.nodeOffset = m_outputFile.Written();
        m_outputFile.Write(NodeObjectText(
            m_pageTreeNumberText, std::to_string(pageCount + static_cast<int64_t>(plan.pages.size() - filled)),
            kidsText, nodeEntries));
        m_facts.pages += static_cast<int64_t>(plan.pages.size() - filled);
    }
    // A free entry for a named object makes some readers rebuild the table
    // from the bytes, where a filler written after the body would shadow the
    // object the table names; a null keeps them on the table.
    std::vector<int32_t> nulls;
    std::string text;
    for (const int32_t number : plan.goneNumbers)
        if (!xref.IsDefined(number) && number != placed.nodeNumber && number != placed.rootNumber) {
            xref.Define(number, m_outputFile.Written() + text.size());
            text += std::to_string(number) + " 0 obj\r\nnull\r\nendobj\r\n";
            nulls.push_back(number);
        }
    m_outputFile.Write(text);
    m_facts.fontsSubstituted = plan.fontsSubstituted;
    m_facts.resourcesRebuilt = plan.resourcesRebuilt;
    m_facts.pagesFromOrphanedContent = plan.pagesFromOrphanedContent;
    m_facts.fontsNotRecovered = plan.fontsNotRecovered;
    // The flat node lists every page: a blank's place among its kids is its page.
    m_facts.orphanedContentPages.clear();
    for (size_t i = 0; i < plan.pages.size(); ++i)
        m_facts.orphanedContentPages.push_back(i < filled ? static_cast<int64_t>(pages.blanks[i].first) + 1
                                                          : pageCount + static_cast<int64_t>(i - filled) + 1);
    return nulls;
}

void CVarkelAdvanceModeRecCls::WriteBlankPages(CrossReference& xref, const PagesPlan& plan,
                                               const std::vector<int32_t>& numbers,
                                               const std::vector<pdf::StandInPage>& fill)
{
    for (size_t i = 0; i < numbers.size() && IsProcessRunning(); ++i) {
        xref.Define(numbers[i], m_outputFile.Written());
        m_outputFile.Write(std::to_string(numbers[i]) + " 0 obj\r\n<</Type/Page/Parent " + m_pageTreeNumberText +
                           " 0 R/MediaBox " + plan.blanks[i].second + (i < fill.size() ? fill[i].entries : "") +
                           ">>\r\nendobj\r\n");
    }
}
