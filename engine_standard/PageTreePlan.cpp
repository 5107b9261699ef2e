// The plan for a flat page tree: which old objects are page-tree nodes (left
// out), which number the new node takes, which catalog becomes the root, and
// the in-place corrections of the old catalog and of every page's Parent.
// Each step is one pass over the objects in file order with plain substring
// searches; the recognised forms differ between the steps on purpose.
#include "engine_standard/ByteText.h"
#include "engine_standard/CVarkelAdvanceModeRecCls.h"
#include "jobs/RecoveryJob.h"

#include <cstdio>

using namespace standard;

namespace {

std::string Formatted(const char* format, uint32_t number)
{
    char text[48];
    std::snprintf(text, sizeof text, format, static_cast<int32_t>(number));
    return text;
}

// The eight blanks let a shorter number overwrite a longer one in place.
std::string ParentEntryText(uint32_t number) { return Formatted("/Parent %d 0 R        ", number); }
std::string PagesEntryText(uint32_t number) { return Formatted("Pages %d 0 R        ", number); }

bool IsNode(std::string_view text)
{
    return FoundPastStart(text, "Type /Pages") || FoundPastStart(text, "Type/Pages");
}

}  // namespace

void CVarkelAdvanceModeRecCls::SetPageTreeNumber(uint32_t number)
{
    m_pageTreeNumber = number;
    m_pageTreeNumberText = Formatted("%d", number);
    m_parentEntryText = ParentEntryText(number);
}

bool CVarkelAdvanceModeRecCls::PlanNodesAndGraphicsStates()
{
    bool nodeFound = false;
    for (const auto& [ordinal, span] : m_objectsInFileOrder) {
        if (!IsProcessRunning())
            break;
        const std::string_view text = ObjectText(span);
        if (IsNode(text)) {
            m_removedOrdinals.push_back(ordinal);
            // The node with the lowest number becomes the root of the new tree.
            if (static_cast<uint32_t>(span.number) < m_pageTreeNumber) {
                SetPageTreeNumber(static_cast<uint32_t>(span.number));
                nodeFound = true;
            }
        }
        const size_t g = text.find("ExtGState<<");
        if (g == std::string_view::npos || g == 0)
            continue;
        std::string_view rest = SafeSub(text, g + 11);
        rest = rest.substr(0, rest.find(">>"));
        // Names are taken as GS plus one character, then the number follows.
        for (size_t k = rest.find("GS"); k != std::string_view::npos && k > 0; k = rest.find("GS")) {
            rest = SafeSub(rest, k + 3);
            m_extGStateNumbers.insert(std::to_string(LeadingNumber(rest)));
        }
    }
    return nodeFound;
}

void CVarkelAdvanceModeRecCls::PlanPageTreeFromParents()
{
    for (const auto& [ordinal, span] : m_objectsInFileOrder) {
        if (!IsProcessRunning())
            break;
        const std::string_view text = ObjectText(span);
        if (!FoundPastStart(text, "Type/Page") && !FoundPastStart(text, "Type\t/Page"))
            continue;
        const size_t p = text.find("/Parent");
        if (p == std::string_view::npos)
            continue;
        const auto parent = static_cast<uint32_t>(LeadingNumber(SafeSub(text, p + 7, 10)));
        SetPageTreeNumber(parent < m_pageTreeNumber ? parent : m_pageTreeNumber);
    }
    // The new catalog takes the fresh number unless a catalog is found.
    m_rootNumberText = std::to_string(m_highestObjectNumber);
}

void CVarkelAdvanceModeRecCls::GiveFreshPageTreeNumberIfNone()
{
    // Without any node or Parent entry the new node still needs a number of
    // its own, above every object written, so the catalog never names nothing.
    if (!m_pageTreeNumberText.empty())
        return;
    ++m_highestObjectNumber;
    SetPageTreeNumber(m_highestObjectNumber);
}

void CVarkelAdvanceModeRecCls::PlanCatalog()
{
    for (const auto& [ordinal, span] : m_objectsInFileOrder) {
        if (!m_catalogPending || !IsProcessRunning())
            break;
        const std::string_view text = ObjectText(span);
        if (!FoundPastStart(text, "Type /Catalog") && !FoundPastStart(text, "Type/Catalog"))
            continue;
        m_catalogNumber = LeadingNumber(text.substr(0, text.find(' ')));
        m_rootNumberText = std::to_string(m_catalogNumber);
        const size_t pages = text.find("Pages");
        if (pages == std::string_view::npos)
            continue;
        const size_t r = SafeSub(text, pages + 1, 20).find('R');
        if (r == std::string_view::npos)
            continue;
        // From "Pages" through the "R" of its reference.
        if (RewriteInPlace(m_fileBuffer.data() + span.offset + pages, r + 2, PagesEntryText(m_pageTreeNumber))) {
            m_catalogPending = false;
            m_rewrittenCatalogOrdinal = ordinal;
        }
    }
}

CVarkelAdvanceModeRecCls::PagesPlan CVarkelAdvanceModeRecCls::PlanPagesAndParents()
{
    PagesPlan plan;
    for (const auto& [ordinal, span] : m_objectsInFileOrder) {
        if (!IsProcessRunning())
            break;
        const std::string_view text = ObjectText(span);
        const bool page = FoundPastStart(text, "Type/Page") || FoundPastStart(text, "Type /Page");
        if (!page || Contains(text, "Type /Pages") || Contains(text, "Type/Pages"))
            continue;
        ++plan.pageCount;
        const std::string kid = std::string(text.substr(0, text.find("obj"))) + "R ";
        const size_t p = text.find("/Parent");
        if (!m_pageTreeNumberText.empty() && p != std::string_view::npos) {
            // From "/Parent" up to the next "/".
            const size_t d = SafeSub(text, p + 1, 20).find('/');
            if (d != std::string_view::npos)
                RewriteInPlace(m_fileBuffer.data() + span.offset + p, d + 1, m_parentEntryText);
        }
        plan.kidsText += kid;
    }
    return plan;
}
