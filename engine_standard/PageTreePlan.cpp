// The plan for a flat page tree: which old objects are page-tree nodes (left
// out), which number the new node takes, which catalog becomes the root, and
// the in-place corrections of the old catalog and of every page's Parent.
// Each step is one pass over the objects in file order with plain substring
// searches; the recognised forms differ between the steps on purpose.
#include "pdf/syntax/ByteText.h"
#include "engine_standard/CVarkelAdvanceModeRecCls.h"
#include "engine_standard/CrossReference.h"
#include "engine_standard/PageTreeWalk.h"
#include "pdf/pages/DeclaredPages.h"
#include "pdf/pages/InheritedAttributes.h"
#include "pdf/pages/PageDictionary.h"
#include "pdf/pages/PageOrderHints.h"
#include "pdf/source/PassedPages.h"
#include "pdf/syntax/PdfDictionary.h"
#include "pdf/syntax/ObjectNumberRange.h"
#include "pdf/syntax/References.h"
#include "runstate/RecoveryJob.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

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

// The Parent a page had in the source: recorded by the first write that sees
// the page, before it rewrites the entry, and read back by later writes.
// Pages come in ascending ordinals, so the list only grows at its end.
int32_t RememberSourceParent(std::vector<std::pair<uint32_t, int32_t>>& parents, uint32_t ordinal, int32_t parent)
{
    auto at = std::lower_bound(parents.begin(), parents.end(), ordinal,
                               [](const auto& entry, uint32_t key) { return entry.first < key; });
    if (at == parents.end() || at->first != ordinal)
        at = parents.insert(at, {ordinal, parent});
    return at->second;
}

bool IsNode(std::string_view text)
{
    // Each form below holds "/Pages": one search spares most objects three.
    if (!pdf::Contains(text, "/Pages"))
        return false;
    return pdf::FoundPastStart(text, "Type /Pages") || pdf::FoundPastStart(text, "Type/Pages") ||
           pdf::HasWideTypeEntry(text, "/Pages");
}

// The one flat node stands in for every old node, so it may only carry a
// value that every page lacking the attribute would have inherited: pages
// under different old nodes that inherit different values, or that inherit
// none, keep the attribute off the new node.
class CommonInheritance {
public:
    // `lostAbove`: the way up from the page meets a lost node.
    void AddPage(const pdf::InheritanceResolver::OwnValues& page, const pdf::InheritedValues& inherited, bool lostAbove)
    {
        if (page.present[0] && page.values[0])
            m_sizes.Add(*page.values[0]);
        else if (!page.present[0] && !inherited[0] && lostAbove)
            m_sizeLost = true;
        for (size_t k = 0; k < pdf::kInheritableKeys.size(); ++k) {
            if (page.present[k])
                continue;   // the page's own value wins over any inherited one
            if (!inherited[k] || (m_values[k] && *m_values[k] != *inherited[k]))
                m_disagree[k] = true;
            else
                m_values[k] = inherited[k];
        }
    }

    std::string EntriesText() const
    {
        std::string text;
        for (size_t k = 0; k < pdf::kInheritableKeys.size(); ++k)
            if (m_values[k] && !m_disagree[k])
                text += std::string(pdf::kInheritableKeys[k]) + " " + std::string(*m_values[k]);
        // Where no page inherits a size, those whose size was lost with
        // their node take the one most pages have.
        if (!m_values[0] && m_sizeLost && m_sizes.Value())
            text += std::string(pdf::kInheritableKeys[0]) + " " + std::string(*m_sizes.Value());
        return text;
    }

    std::optional<std::string_view> CommonSize() const { return m_sizes.Value(); }

private:
    pdf::CommonestValue m_sizes;   // the pages' own sizes
    bool m_sizeLost = false;       // a page has none, its node's went with the node
    pdf::InheritedValues m_values{};
    std::array<bool, pdf::kInheritableKeys.size()> m_disagree{};
};

struct BlankPlace {
    size_t slot = 0;        // among the kids
    int32_t lostUnder = 0;  // the node that lists the lost kid
};

}  // namespace

namespace standard {

// One page the plan found, in file order.
struct PageInFileOrder {
    int32_t number = 0;
    std::string reference;
    int32_t parent = 0;   // as the source had it
    ObjectSpan span;
};

}  // namespace standard

namespace {

// The flat node's kids: the pages the source's tree reaches, in its order,
// with a blank place for each kid that a surviving node lists but that is
// lost (its node in `lostUnder`), then the pages it does not reach, in file
// order. A blank place keeps the numbers of the pages after it; past the
// last page the tree reaches (a cut file) it would keep nothing. A page the
// tree lists again takes a place of its own each time (in `copies`).
std::vector<BlankPlace> KidsInTreeOrder(const std::vector<PageInFileOrder>& pages, PageTreeSource tree,
                                        std::vector<std::string>& references,
                                        std::vector<std::pair<size_t, ObjectSpan>>& copies)
{
    std::unordered_map<int32_t, size_t> firstPlace;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (firstPlace.try_emplace(pages[i].number, i).second)
            tree.pagesByParent[pages[i].parent].push_back(pages[i].number);
    }
    tree.pagePlace = [&firstPlace](int32_t number) -> std::optional<size_t> {
        const auto place = firstPlace.find(number);
        return place == firstPlace.end() ? std::nullopt : std::optional<size_t>(place->second);
    };
    std::vector<bool> given(pages.size());
    std::vector<BlankPlace> blanks;
    // A lost kid keeps as many places as its node's /Count leaves for it.
    const auto lostPages = [&tree](int32_t node) {
        const auto at = tree.nodes.find(node);
        if (at == tree.nodes.end())
            return int64_t{1};
        int64_t known = 0;
        size_t unknown = 0;
        for (const int32_t kid : at->second.kids) {
            const auto listed = tree.nodes.find(kid);
            if (tree.pagePlace(kid))
                ++known;
            else if (listed != tree.nodes.end() && listed->second.count)
                known += std::min<int64_t>(*listed->second.count, pdf::kMostLostPages);
            else
                ++unknown;
        }
        return pdf::PagesOfLostKid(at->second.count, known, unknown);
    };
    for (const ReachedKid& kid : WalkPageTree(tree, ProcessRunningFlag())) {
        if (const auto place = firstPlace.find(kid.number); place != firstPlace.end()) {
            if (given[place->second])
                copies.emplace_back(references.size(), pages[place->second].span);
            references.push_back(pages[place->second].reference);
            given[place->second] = true;
        } else if (kid.lostUnder != 0) {
            for (int64_t k = lostPages(kid.lostUnder); k > 0; --k) {
                blanks.push_back({references.size(), kid.lostUnder});
                references.emplace_back();
            }
        }
    }
    while (!blanks.empty() && blanks.back().slot + 1 == references.size()) {
        blanks.pop_back();
        references.pop_back();
    }
    for (size_t i = 0; i < pages.size(); ++i)
        if (!given[i])
            references.push_back(pages[i].reference);
    return blanks;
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
    pdf::PassedPages passed(m_fileBuffer);
    for (const auto& [ordinal, span] : m_objectsInFileOrder) {
        if (!IsProcessRunning())
            break;
        passed.Passed(span.offset);
        const std::string_view text = ObjectText(span);
        if (IsNode(text)) {
            m_removedOrdinals.push_back(ordinal);
            m_leftOutNodes.insert_or_assign(span.number, span);
            // The node with the lowest number becomes the root of the new tree.
            if (static_cast<uint32_t>(span.number) < m_pageTreeNumber) {
                SetPageTreeNumber(static_cast<uint32_t>(span.number));
                nodeFound = true;
            }
        }
        const size_t g = text.find("ExtGState<<");
        if (g == std::string_view::npos || g == 0)
            continue;
        std::string_view rest = pdf::SafeSub(text, g + 11);
        rest = rest.substr(0, rest.find(">>"));
        // Names are taken as GS plus one character, then the number follows.
        for (size_t k = rest.find("GS"); k != std::string_view::npos && k > 0; k = rest.find("GS")) {
            rest = pdf::SafeSub(rest, k + 3);
            // A filler is an object of its own: its number must be one.
            if (const int32_t number = pdf::LeadingNumber(rest); pdf::IsObjectNumber(number))
                m_extGStateNumbers.insert(std::to_string(number));
        }
    }
    return nodeFound;
}

void CVarkelAdvanceModeRecCls::PlanPageTreeFromParents()
{
    pdf::PassedPages passed(m_fileBuffer);
    for (const auto& [ordinal, span] : m_objectsInFileOrder) {
        if (!IsProcessRunning())
            break;
        passed.Passed(span.offset);
        const std::string_view text = ObjectText(span);
        if (!pdf::FoundPastStart(text, "Type/Page") && !pdf::FoundPastStart(text, "Type\t/Page") &&
            !pdf::HasWideTypeEntry(text, "/Page"))
            continue;
        const size_t p = text.find("/Parent");
        if (p == std::string_view::npos)
            continue;
        const int32_t parent = pdf::LeadingNumber(pdf::SafeSub(text, p + 7, 10));
        // A Parent naming no object ("/Parent 0 0 R") cannot number the node.
        if (!pdf::IsObjectNumber(parent))
            continue;
        const auto number = static_cast<uint32_t>(parent);
        SetPageTreeNumber(number < m_pageTreeNumber ? number : m_pageTreeNumber);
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
    pdf::PassedPages passed(m_fileBuffer);
    for (const auto& [ordinal, span] : m_objectsInFileOrder) {
        if (!m_catalogPending || !IsProcessRunning())
            break;
        passed.Passed(span.offset);
        const std::string_view text = ObjectText(span);
        if (!pdf::LooksLikeCatalog(text))
            continue;
        m_catalogNumber = pdf::LeadingNumber(text.substr(0, text.find(' ')));
        m_rootNumberText = std::to_string(m_catalogNumber);
        const size_t pages = text.find("Pages");
        if (pages == std::string_view::npos)
            continue;
        const size_t r = pdf::SafeSub(text, pages + 1, 20).find('R');
        if (r == std::string_view::npos)
            continue;
        const int32_t sourceRoot = pdf::ReferencedNumber(pdf::SafeSub(text, pages + 5, r + 1));
        // From "Pages" through the "R" of its reference.
        if (RewriteInSpan(ordinal, pages, r + 2, PagesEntryText(m_pageTreeNumber))) {
            m_sourcePagesRoot = sourceRoot;
            m_catalogPending = false;
            m_rewrittenCatalogOrdinal = ordinal;
        }
    }
}

CVarkelAdvanceModeRecCls::PagesPlan CVarkelAdvanceModeRecCls::PlanPagesAndParents()
{
    PagesPlan plan;
    pdf::InheritanceResolver inheritance(
        [this](int32_t number) -> std::optional<pdf::SurvivingNode> {
            const auto node = m_leftOutNodes.find(number);
            if (node == m_leftOutNodes.end())
                return std::nullopt;
            pdf::SurvivingNode found{pdf::ReadObjectDictionary(ObjectText(node->second))};
            if (const pdf::DictionaryEntry* parent = found.dictionary.Find("/Parent"))
                found.parent = pdf::ReferencedNumber(parent->value);
            return found;
        },
        SourceTrailer().encrypted);
    CommonInheritance common;
    std::vector<PageInFileOrder> pages;
    const std::unordered_set<int32_t> listedKids = KidsOfLeftOutNodes();
    pdf::PassedPages passed(m_fileBuffer);
    for (const auto& [ordinal, span] : m_objectsInFileOrder) {
        if (!IsProcessRunning())
            break;
        passed.Passed(span.offset);
        const std::string_view text = ObjectText(span);
        // Every form of either type below holds "/Page".
        const bool namesPage = pdf::Contains(text, "/Page");
        if (namesPage && (pdf::Contains(text, "Type /Pages") || pdf::Contains(text, "Type/Pages") ||
                          pdf::HasWideTypeEntry(text, "/Pages")))
            continue;
        const bool typed = namesPage && (pdf::FoundPastStart(text, "Type/Page") ||
                                         pdf::FoundPastStart(text, "Type /Page") || pdf::HasWideTypeEntry(text, "/Page"));
        if (!typed && !listedKids.contains(span.number))
            continue;
        // Read before the Parent entry is rewritten, and kept for later writes.
        const pdf::Dictionary dictionary = pdf::ReadObjectDictionary(text);
        if (!typed) {
            if (!pdf::HasPageEntries(dictionary) || pdf::LooksLikeCatalog(text))
                continue;
            m_typedAnew.insert(span.offset);
        }
        ++plan.pageCount;
        const pdf::DictionaryEntry* parentEntry = dictionary.Find("/Parent");
        const int32_t sourceParent =
            RememberSourceParent(m_sourceParents, ordinal, parentEntry ? pdf::ReferencedNumber(parentEntry->value) : 0);
        common.AddPage(inheritance.Own(dictionary), inheritance.Below(sourceParent), inheritance.MeetsLostNode(sourceParent));
        const std::string kid = std::string(text.substr(0, text.find("obj"))) + "R ";
        const size_t p = text.find("/Parent");
        if (!m_pageTreeNumberText.empty() && p != std::string_view::npos) {
            // From "/Parent" up to the next "/".
            const size_t d = pdf::SafeSub(text, p + 1, 20).find('/');
            if (d != std::string_view::npos)
                RewriteInSpan(ordinal, p, d + 1, m_parentEntryText);
        }
        pages.push_back({span.number, kid, sourceParent, span});
    }
    if (m_leftOutNodes.empty())
        pages = InHintedOrder(std::move(pages));
    // A blank page takes the size its lost place would have inherited.
    for (const BlankPlace& blank : KidsInTreeOrder(pages, SourcePageTree(), plan.kids, plan.copies)) {
        const std::optional<std::string_view> mediaBox = inheritance.Below(blank.lostUnder)[0];
        plan.blanks.emplace_back(blank.slot, mediaBox ? *mediaBox : common.CommonSize().value_or("[0 0 612 792]"));
    }
    plan.inheritedEntries = common.EntriesText();
    return plan;
}

// Every node lost: the order the rest of the document gives the pages.
std::vector<PageInFileOrder> CVarkelAdvanceModeRecCls::InHintedOrder(std::vector<PageInFileOrder> pages) const
{
    std::unordered_map<int32_t, ObjectSpan> spans;
    std::string_view catalog;
    for (const auto& [ordinal, span] : m_objectsInFileOrder) {
        if (!IsProcessRunning())
            return pages;
        spans.insert_or_assign(span.number, span);
        if (span.number == m_catalogNumber && m_catalogNumber != 0)
            catalog = ObjectText(span);
    }
    std::vector<pdf::PageInFile> inFile;
    for (const PageInFileOrder& page : pages)
        inFile.push_back({page.number, ObjectText(page.span)});
    const auto order = pdf::HintedPageOrder(inFile, catalog, [&](int32_t number) -> std::optional<std::string_view> {
        const auto span = spans.find(number);
        return span == spans.end() ? std::nullopt : std::optional<std::string_view>(ObjectText(span->second));
    });
    std::vector<PageInFileOrder> ordered;
    ordered.reserve(pages.size());
    for (const size_t place : order)
        ordered.push_back(std::move(pages[place]));
    return ordered;
}

std::unordered_set<int32_t> CVarkelAdvanceModeRecCls::KidsOfLeftOutNodes() const
{
    std::unordered_set<int32_t> kids;
    for (const auto& [number, span] : m_leftOutNodes) {
        if (!IsProcessRunning())
            break;
        // The entry points into the dictionary: it must outlive the loop.
        const pdf::Dictionary dictionary = pdf::ReadObjectDictionary(ObjectText(span));
        if (const pdf::DictionaryEntry* listed = dictionary.Find("/Kids"))
            for (const int32_t kid : pdf::ReferencedNumbers(listed->value))
                kids.insert(kid);
    }
    return kids;
}

PageTreeSource CVarkelAdvanceModeRecCls::SourcePageTree() const
{
    PageTreeSource tree;
    tree.root = m_sourcePagesRoot;
    std::vector<std::pair<uint32_t, int32_t>> byOffset;
    for (const auto& [number, span] : m_leftOutNodes) {
        if (!IsProcessRunning())
            break;
        const pdf::Dictionary dictionary = pdf::ReadObjectDictionary(ObjectText(span));
        WalkedNode& node = tree.nodes[number];
        if (const pdf::DictionaryEntry* kids = dictionary.Find("/Kids"))
            node.kids = pdf::ReferencedNumbers(kids->value);
        if (const pdf::DictionaryEntry* parent = dictionary.Find("/Parent"))
            node.parent = pdf::ReferencedNumber(parent->value);
        node.count = pdf::NodePageCount(dictionary);
        byOffset.emplace_back(span.offset, number);
    }
    std::sort(byOffset.begin(), byOffset.end());
    for (const auto& [offset, number] : byOffset)
        tree.nodesInFileOrder.push_back(number);
    return tree;
}
