// Bottom-up page-tree repair: every parent number the pages name becomes a
// new node with the kids found for it, level by level, until one top node
// remains; kids keep the order of the source node's Kids where it survives. Kids are grouped per level and nodes found by number, so the
// work grows with the number of pages, not with its square.
#include "engine_advanced/CAdvancedRebuildCls.h"

#include "pdf/pages/DeclaredPages.h"
#include "pdf/pages/InheritedAttributes.h"
#include "pdf/syntax/ObjectNumberRange.h"
#include "pdf/pages/PageOrderHints.h"
#include "pdf/syntax/References.h"
#include "runstate/RecoveryJob.h"

#include <algorithm>
#include <string>

namespace {

// The kids found for a node, in the order the source node listed them, once
// for each listing; kids it did not list follow in scan order, once each.
std::vector<int32_t> InSourceOrder(const std::vector<int32_t>& found, const std::vector<int32_t>& listed)
{
    const std::unordered_set<int32_t> foundSet(found.begin(), found.end());
    std::unordered_set<int32_t> placed;
    std::vector<int32_t> ordered;
    ordered.reserve(found.size());
    for (const int32_t kid : listed)
        if (foundSet.contains(kid)) {
            placed.insert(kid);
            ordered.push_back(kid);
        }
    for (const int32_t kid : found)
        if (placed.insert(kid).second)
            ordered.push_back(kid);
    return ordered;
}

}  // namespace

int32_t CAdvancedRebuildCls::NodeParentOf(int32_t number) const
{
    if (!IsProcessRunning())
        return 0;
    const auto found = m_nodeParents.find(number);
    return found == m_nodeParents.end() ? 0 : found->second;
}

// The parent a node hangs under on the next level; H + 1 stands for "unknown".
int32_t CAdvancedRebuildCls::ParentOrRoot(int32_t number) const
{
    const int32_t parent = KnownParentOf(number);
    return parent == 0 ? m_highestObjectNumber + 1 : parent;
}

// A node rebuilt in place of a lost one names no parent, but the source
// node that lists it among its kids is its parent all the same.
int32_t CAdvancedRebuildCls::KnownParentOf(int32_t number) const
{
    if (const int32_t parent = NodeParentOf(number); CanNumberNode(parent))
        return parent;
    const auto listing = m_listedBy.find(number);
    return listing == m_listedBy.end() ? 0 : listing->second;
}

// False when there is nothing to rebuild, or on a stop.
//
// A cycle of /Parent entries never narrows to one pair. The levels follow
// from one another alone, so the loop ends once a level repeats an earlier
// one (found by keeping one level at doubling distances), and at the latest
// after as many levels as there are distinct numbers that can be parents
// (pairs, special records and H + 1): by then every node that could ever be
// built has been, so the result is that of an endless loop.
bool CAdvancedRebuildCls::RepairPageTree()
{
    FindSurvivingNonNodes();
    ReadSourceKids();
    AdoptListedPages();
    HangPagesWithoutNode();
    OrderPagesByHints();
    if (m_specialRecords.empty() || m_levelPairs.empty() || !IsProcessRunning())
        return false;
    const size_t levelLimit = m_levelPairs.size() + m_specialRecords.size() + 2;
    std::vector<PagePair> checkpoint = m_levelPairs;
    size_t checkpointDistance = 1;
    size_t sinceCheckpoint = 0;
    for (size_t level = 1;; ++level) {
        if (!BuildLevel())
            return false;
        m_levelPairs.swap(m_nextPairs);
        m_nextPairs.clear();
        if (!IsProcessRunning())
            return false;
        if (m_levelPairs.size() <= 1 || m_levelPairs == checkpoint || level >= levelLimit)
            break;
        if (++sinceCheckpoint == checkpointDistance) {
            checkpoint = m_levelPairs;
            checkpointDistance *= 2;
            sinceCheckpoint = 0;
        }
    }
    PlaceLostKids();
    ListRepeatsApart();
    DropTrailingBlanks();
    CountAndWriteNodes();
    return !m_rebuiltNodes.empty() && IsProcessRunning();
}

void CAdvancedRebuildCls::FindSurvivingNonNodes()
{
    m_writtenOffsets.ForEach([this](int32_t number, int64_t) { m_notNodes.Set(number, true); });
    for (const ObjectRecord& record : m_pageCandidates)
        m_notNodes.Set(record.number, true);
    std::unordered_set<int32_t> nodes;
    for (const ObjectRecord& record : m_specialRecords) {
        if (record.kind == ObjectKind::PageTree && !pdf::LooksLikeCatalog(record.text))
            nodes.insert(record.number);
        else
            m_notNodes.Set(record.number, true);
    }
    for (const int32_t node : nodes)
        m_notNodes.Set(node, false);
}

bool CAdvancedRebuildCls::CanNumberNode(int32_t number) const
{
    return pdf::IsObjectNumber(number) && !m_notNodes.Contains(number);
}

void CAdvancedRebuildCls::ReadSourceKids()
{
    for (const ObjectRecord& record : m_specialRecords) {
        if (!IsProcessRunning())
            return;
        if (record.kind != ObjectKind::PageTree)
            continue;
        const pdf::Dictionary node = pdf::ReadObjectDictionary(record.text);
        const pdf::DictionaryEntry* type = node.Find("/Type");
        const pdf::DictionaryEntry* kids = node.Find("/Kids");
        if (type != nullptr && type->value == "/Pages" && kids != nullptr)
            m_sourceKids.insert_or_assign(record.number, pdf::ReferencedNumbers(kids->value));
    }
    // A kid listed twice goes to the lowest-numbered node, whatever the
    // map's order.
    for (const auto& [number, kids] : m_sourceKids)
        for (const int32_t kid : kids)
            if (!CanNumberNode(NodeParentOf(kid))) {
                const auto [listing, added] = m_listedBy.try_emplace(kid, number);
                if (!added && number < listing->second)
                    listing->second = number;
            }
}

// A candidate that a source node lists is a page, whatever its /Type says;
// the others are ordinary objects, written now.
void CAdvancedRebuildCls::AdoptListedPages()
{
    std::unordered_set<int32_t> listed;
    for (const auto& [number, kids] : m_sourceKids)
        listed.insert(kids.begin(), kids.end());
    for (const ObjectRecord& record : m_pageCandidates) {
        if (!IsProcessRunning())
            return;
        if (!listed.contains(record.number)) {
            AppendObject(record.text, record.number);
            continue;
        }
        m_specialRecords.push_back({record.number, record.text, ObjectKind::Page});
        m_typedAnew.insert(record.number);
        // The entry points into the dictionary: it must outlive the branch.
        const pdf::Dictionary dictionary = pdf::ReadObjectDictionary(record.text);
        if (const pdf::DictionaryEntry* parent = dictionary.Find("/Parent")) {
            const int32_t number = pdf::ReferencedNumber(parent->value);
            m_nodeParents.try_emplace(record.number, number);
            m_levelPairs.push_back({record.number, number});
        }
    }
    m_pageCandidates.clear();
}

// A page whose /Parent names no node (none, 0, a font, an array) hangs under
// the node that lists it, or else under the rebuilt root.
void CAdvancedRebuildCls::HangPagesWithoutNode()
{
    const int32_t root = m_highestObjectNumber + 1;
    std::unordered_map<int32_t, int32_t> lister;   // the lowest-numbered node listing each kid
    for (const auto& [number, kids] : m_sourceKids)
        for (const int32_t kid : kids)
            if (const auto [at, added] = lister.try_emplace(kid, number); !added && number < at->second)
                at->second = number;
    // The root takes only what says it is a page: the scan's "/Page" test
    // also holds an optional content group's /PageElement.
    const auto home = [&](const ObjectRecord& page) {
        const auto at = lister.find(page.number);
        if (at != lister.end())
            return at->second;
        // The entry points into the dictionary: it must outlive the test.
        const pdf::Dictionary dictionary = pdf::ReadObjectDictionary(page.text);
        const pdf::DictionaryEntry* type = dictionary.Find("/Type");
        return type != nullptr && type->value == "/Page" ? root : 0;
    };
    // One pair a page, in scan order.
    std::unordered_map<int32_t, int32_t> named;
    for (const PagePair& pair : m_levelPairs)
        named.try_emplace(pair.child, pair.parent);
    m_levelPairs.clear();
    for (const ObjectRecord& record : m_specialRecords) {
        if (!IsProcessRunning())
            return;
        if (record.kind != ObjectKind::Page)
            continue;
        const auto parent = named.find(record.number);
        if (parent != named.end() && CanNumberNode(parent->second) && parent->second != record.number)
            m_levelPairs.push_back({record.number, parent->second});
        else if (const int32_t node = home(record); node != 0)
            m_levelPairs.push_back({record.number, node});
    }
}

// Every node lost: the pages come in the order the rest of the document
// gives them, each with its pair.
void CAdvancedRebuildCls::OrderPagesByHints()
{
    for (const ObjectRecord& record : m_specialRecords)
        if (record.kind == ObjectKind::PageTree && !pdf::LooksLikeCatalog(record.text))
            return;
    std::unordered_map<int32_t, std::string_view> records;
    for (const ObjectRecord& record : m_specialRecords)
        records.insert_or_assign(record.number, record.text);
    std::vector<pdf::PageInFile> pages;
    for (const PagePair& pair : m_levelPairs) {
        const auto text = records.find(pair.child);
        pages.push_back({pair.child, text == records.end() ? std::string_view{} : text->second});
    }
    const auto order = pdf::HintedPageOrder(pages, ChosenCatalog(), [&](int32_t number) -> std::optional<std::string_view> {
        if (const auto record = records.find(number); record != records.end())
            return record->second;
        const auto hint = m_hintObjects.find(number);
        return hint == m_hintObjects.end() ? std::nullopt : std::optional<std::string_view>(hint->second);
    });
    std::vector<PagePair> ordered;
    ordered.reserve(m_levelPairs.size());
    for (const size_t place : order)
        ordered.push_back(m_levelPairs[place]);
    m_levelPairs = std::move(ordered);
}

bool CAdvancedRebuildCls::BuildLevel()
{
    std::unordered_map<int32_t, std::vector<int32_t>> kidsByParent;
    kidsByParent.reserve(m_levelPairs.size());
    for (const PagePair& pair : m_levelPairs)
        kidsByParent[pair.parent].push_back(pair.child);

    std::unordered_set<int32_t> nextChildren;
    for (const PagePair& pair : m_levelPairs) {
        if (!IsProcessRunning())
            return false;
        const int32_t number = pair.parent;
        if (m_nodeIndex.contains(number))
            AddListedKid(number, pair.child);
        else if (!BuildNode(number, kidsByParent[number]))
            return false;
        if (nextChildren.insert(number).second)
            m_nextPairs.push_back({number, ParentOrRoot(number)});
    }
    return true;
}

bool CAdvancedRebuildCls::BuildNode(int32_t number, const std::vector<int32_t>& kids)
{
    const int32_t root = m_highestObjectNumber + 1;
    const auto source = m_sourceKids.find(number);
    // A page defined twice is found twice; it is listed once, or as often as
    // the source node lists it.
    const std::vector<int32_t> ordered = InSourceOrder(kids, source == m_sourceKids.end() ? std::vector<int32_t>{} : source->second);
    PageTreeNode node;
    node.number = number;
    for (const int32_t kid : ordered) {
        if (!IsProcessRunning())
            return false;
        if (number == root)
            m_rootKids.insert(kid);
        m_listedKids.insert(kid);
        node.kids.push_back(kid);
    }

    node.parentEntry = KnownParentOf(number);
    if (node.parentEntry == 0)
        node.parentEntry = number == root ? 0 : root;
    node.parent = number == node.parentEntry ? 0 : node.parentEntry;
    m_nodeIndex.emplace(number, m_rebuiltNodes.size());
    m_rebuiltNodes.push_back(std::move(node));
    return true;
}

// A node whose kids are pages and nodes both is built on the level of its
// first kid; a kid found on a later level joins it there, where the source
// node listed it and nothing lists it yet. A kid that stands above the node
// would close a loop and stays apart.
void CAdvancedRebuildCls::AddListedKid(int32_t number, int32_t kid)
{
    const auto source = m_sourceKids.find(number);
    if (source == m_sourceKids.end() || m_listedKids.contains(kid) || IsAncestor(kid, number))
        return;
    if (std::find(source->second.begin(), source->second.end(), kid) == source->second.end())
        return;
    PageTreeNode& node = m_rebuiltNodes[m_nodeIndex.at(number)];
    node.kids.push_back(kid);
    node.kids = InSourceOrder(node.kids, source->second);
    m_listedKids.insert(kid);
}

// True when `candidate` is `number` or a rebuilt node above it.
bool CAdvancedRebuildCls::IsAncestor(int32_t candidate, int32_t number) const
{
    for (size_t steps = 0; steps <= m_rebuiltNodes.size() && number != 0; ++steps) {
        if (number == candidate)
            return true;
        const auto at = m_nodeIndex.find(number);
        if (at == m_nodeIndex.end())
            return false;
        number = m_rebuiltNodes[at->second].parent;
    }
    return false;
}

// A kid that a source node lists and that no rebuilt node holds keeps its
// place: a page that names no parent as itself, anything else as blank
// pages (numbered above the new catalog), as many as the node's /Count
// leaves for it, so that later pages keep their numbers.
void CAdvancedRebuildCls::PlaceLostKids()
{
    std::unordered_set<int32_t> pages;
    std::unordered_map<int32_t, std::optional<int64_t>> counts;   // the surviving nodes'
    for (const ObjectRecord& record : m_specialRecords) {
        if (record.kind == ObjectKind::Page)
            pages.insert(record.number);
        else if (record.kind == ObjectKind::PageTree && !pdf::LooksLikeCatalog(record.text))
            counts.insert_or_assign(record.number, pdf::NodePageCount(pdf::ReadObjectDictionary(record.text)));
    }
    for (PageTreeNode& node : m_rebuiltNodes) {
        if (!IsProcessRunning())
            return;
        const auto source = m_sourceKids.find(node.number);
        if (source == m_sourceKids.end())
            continue;
        int64_t known = 0;
        size_t unknown = 0;
        for (const int32_t kid : source->second) {
            const auto count = counts.find(kid);
            if (pages.contains(kid))
                ++known;
            else if (count != counts.end() && count->second)
                known += std::min<int64_t>(*count->second, pdf::kMostLostPages);
            else
                ++unknown;
        }
        const auto nodeCount = counts.find(node.number);
        const int64_t lostPages =
            pdf::PagesOfLostKid(nodeCount == counts.end() ? std::nullopt : nodeCount->second, known, unknown);
        std::unordered_map<int32_t, std::vector<int32_t>> blanksFor;
        std::vector<int32_t> kids = node.kids;
        for (const int32_t kid : source->second) {
            if (m_listedKids.contains(kid) || m_nodeIndex.contains(kid) || IsAncestor(kid, node.number))
                continue;
            if (!pages.contains(kid)) {
                std::vector<int32_t>& blanks = blanksFor[kid];
                for (int64_t k = 0; k < lostPages; ++k) {
                    const int64_t blank = int64_t{m_highestObjectNumber} + 11 + static_cast<int64_t>(m_blankPages.size());
                    if (blank > pdf::kHighestObjectNumber)
                        break;
                    blanks.push_back(static_cast<int32_t>(blank));
                    m_blankPages.push_back({static_cast<int32_t>(blank), node.number, {}, {}});
                }
                if (blanks.empty())
                    continue;
            }
            m_listedKids.insert(kid);
            kids.push_back(kid);
        }
        if (kids.size() == node.kids.size())
            continue;
        node.kids.clear();
        for (const int32_t kid : InSourceOrder(kids, source->second)) {
            const auto blanks = blanksFor.find(kid);
            if (blanks == blanksFor.end())
                node.kids.push_back(kid);
            else
                node.kids.insert(node.kids.end(), blanks->second.begin(), blanks->second.end());
        }
    }
}

// A kid a node lists again takes a place of its own: a page as a copy of it,
// a lost kid as another blank page; a node is listed once.
void CAdvancedRebuildCls::ListRepeatsApart()
{
    std::unordered_map<int32_t, int32_t> blankParents;
    for (const BlankPage& blank : m_blankPages)
        blankParents.emplace(blank.number, blank.parent);
    std::unordered_set<int32_t> pages;
    for (const ObjectRecord& record : m_specialRecords)
        if (record.kind == ObjectKind::Page)
            pages.insert(record.number);
    for (PageTreeNode& node : m_rebuiltNodes) {
        if (!IsProcessRunning())
            return;
        std::unordered_set<int32_t> seen;
        std::vector<int32_t> kids;
        for (const int32_t kid : node.kids) {
            if (seen.insert(kid).second) {
                kids.push_back(kid);
                continue;
            }
            const int64_t fresh = int64_t{m_highestObjectNumber} + 11 + static_cast<int64_t>(m_blankPages.size()) +
                                  static_cast<int64_t>(m_pageCopies.size());
            if (fresh > pdf::kHighestObjectNumber || m_nodeIndex.contains(kid))
                continue;
            const auto number = static_cast<int32_t>(fresh);
            if (const auto blank = blankParents.find(kid); blank != blankParents.end())
                m_blankPages.push_back({number, blank->second, {}, {}});
            else if (pages.contains(kid))
                m_pageCopies.push_back({number, kid});
            else
                continue;
            kids.push_back(number);
        }
        node.kids = std::move(kids);
    }
}

// The kids that are no rebuilt node, in the document's order: the top
// node's, depth first.
void CAdvancedRebuildCls::ForEachPageInOrder(const std::function<void(int32_t)>& visit) const
{
    std::unordered_set<int32_t> entered = {m_rebuiltNodes.back().number};
    std::vector<std::pair<const PageTreeNode*, size_t>> stack = {{&m_rebuiltNodes.back(), 0}};
    while (!stack.empty() && IsProcessRunning()) {
        auto& [node, next] = stack.back();
        if (next == node->kids.size()) {
            stack.pop_back();
            continue;
        }
        const int32_t kid = node->kids[next++];
        if (const auto built = m_nodeIndex.find(kid); built != m_nodeIndex.end()) {
            if (entered.insert(kid).second)
                stack.emplace_back(&m_rebuiltNodes[built->second], 0);   // invalidates `node`
        } else {
            visit(kid);
        }
    }
}

// A blank page keeps the numbers of the pages after it; past the last page
// of the document (a cut file) it would keep nothing.
void CAdvancedRebuildCls::DropTrailingBlanks()
{
    if (m_blankPages.empty() || m_rebuiltNodes.empty())
        return;
    std::unordered_set<int32_t> blanks;
    for (const BlankPage& blank : m_blankPages)
        blanks.insert(blank.number);
    std::unordered_set<int32_t> trailing;
    ForEachPageInOrder([&](int32_t page) {
        if (blanks.contains(page))
            trailing.insert(page);
        else
            trailing.clear();
    });
    if (trailing.empty() || !IsProcessRunning())
        return;
    for (PageTreeNode& node : m_rebuiltNodes)
        std::erase_if(node.kids, [&trailing](int32_t kid) { return trailing.contains(kid); });
    std::erase_if(m_blankPages, [&trailing](const BlankPage& blank) { return trailing.contains(blank.number); });
}

// Counts the pages below each rebuilt node, kids before their node (without
// recursion: chains of nodes can be long), then writes each node's text.
void CAdvancedRebuildCls::CountAndWriteNodes()
{
    enum class Counted : uint8_t { Not, Open, Done };
    std::vector<Counted> state(m_rebuiltNodes.size(), Counted::Not);
    std::vector<size_t> stack;
    for (size_t first = 0; first < m_rebuiltNodes.size(); ++first) {
        stack.push_back(first);
        while (!stack.empty() && IsProcessRunning()) {
            const size_t at = stack.back();
            PageTreeNode& node = m_rebuiltNodes[at];
            if (state[at] == Counted::Not) {
                state[at] = Counted::Open;
                for (const int32_t kid : node.kids)
                    if (const auto built = m_nodeIndex.find(kid); built != m_nodeIndex.end())
                        if (state[built->second] == Counted::Not)
                            stack.push_back(built->second);
                continue;
            }
            stack.pop_back();
            if (state[at] == Counted::Done)
                continue;
            state[at] = Counted::Done;
            node.count = 0;
            for (const int32_t kid : node.kids) {
                const auto built = m_nodeIndex.find(kid);
                if (built == m_nodeIndex.end())
                    ++node.count;
                else if (state[built->second] == Counted::Done)
                    node.count += m_rebuiltNodes[built->second].count;
            }
        }
    }

    for (PageTreeNode& node : m_rebuiltNodes) {
        if (!IsProcessRunning())
            return;
        std::string kidsText;
        for (const int32_t kid : node.kids)
            kidsText += std::to_string(kid) + " " + std::to_string(GenerationOf(kid)) + " R ";
        // A rebuilt node stands in for the source's object of its number,
        // whose generation the pages' /Parent entries name.
        node.text = std::to_string(node.number) + " " + std::to_string(GenerationOf(node.number)) + " obj\r";
        node.text += "<< \r";
        node.text += "/Type /Pages \r";
        node.text += "/Kids [ " + kidsText + " ] \r";
        node.text += "/Count " + std::to_string(node.count) + " \r";
        node.text += "/Parent " + std::to_string(node.parentEntry) + " " + std::to_string(GenerationOf(node.parentEntry)) +
                     " R \r";
        node.text += ">> \r";
        node.text += "endobj\r";
    }
}

// The top node is the last one built. A synthesized root also takes the nodes
// that hang under it but were not gathered as its kids; any top node loses its
// parent.
void CAdvancedRebuildCls::FixUpRoot()
{
    PageTreeNode& top = m_rebuiltNodes.back();
    const int32_t root = m_highestObjectNumber + 1;
    if (top.number == root) {
        std::string extraKids;
        for (const PageTreeNode& node : m_rebuiltNodes)
            if (node.parent == root && !m_rootKids.contains(node.number))
                extraKids += std::to_string(node.number) + " " + std::to_string(GenerationOf(node.number)) + " R ";
        constexpr std::string_view kids = "/Kids [ ";
        const size_t kidsAt = top.text.find(kids);
        if (kidsAt != std::string::npos)
            top.text.insert(kidsAt + kids.size(), extraKids);
    }

    constexpr std::string_view parentKey = "/Parent ";
    const size_t parentAt = top.text.find(parentKey);
    if (parentAt == std::string::npos)
        return;
    const size_t numberAt = parentAt + parentKey.size();
    const size_t refAt = top.text.find(" R", numberAt);
    if (refAt != std::string::npos)
        top.text = top.text.substr(0, numberAt) + "0 0" + top.text.substr(refAt);
}

// A rebuilt node replaces the source's node of its number, so it carries the
// attributes that node handed down to its pages. A node that hangs under
// another rebuilt node takes its own entries only, and the rest reaches it
// from there; the top node, and one whose parent was not rebuilt, also take
// what the source's ancestors above it handed down.
void CAdvancedRebuildCls::CarryInheritedAttributes()
{
    std::unordered_map<int32_t, std::string_view> sourceNodes;
    for (const ObjectRecord& record : m_specialRecords)
        if (record.kind == ObjectKind::PageTree)
            sourceNodes.try_emplace(record.number, record.text);
    const auto lookup = [this, &sourceNodes](int32_t number) -> std::optional<pdf::SurvivingNode> {
        const auto found = sourceNodes.find(number);
        if (found == sourceNodes.end())
            return std::nullopt;
        pdf::SurvivingNode node{pdf::ReadObjectDictionary(found->second), NodeParentOf(number)};
        const pdf::DictionaryEntry* type = node.dictionary.Find("/Type");
        if (type == nullptr || type->value != "/Pages")
            return std::nullopt;   // a catalog names /Pages too
        return node;
    };
    pdf::InheritanceResolver inheritance(lookup, !m_encryptionText.empty());

    // The size most pages give themselves, for pages whose size went with a
    // lost node, and for blank pages.
    pdf::CommonestValue sizes;
    bool sizeLost = false;   // a page has none, its node's went with the node
    for (const ObjectRecord& record : m_specialRecords) {
        if (record.kind != ObjectKind::Page)
            continue;
        const auto own = inheritance.Own(pdf::ReadObjectDictionary(record.text));
        const int32_t parent = CanNumberNode(NodeParentOf(record.number)) ? NodeParentOf(record.number) : 0;
        if (own.present[0] && own.values[0])
            sizes.Add(*own.values[0]);
        else if (!own.present[0] && !inheritance.Below(parent)[0] && inheritance.MeetsLostNode(parent))
            sizeLost = true;
    }
    const int32_t top = m_rebuiltNodes.back().number;
    for (PageTreeNode& node : m_rebuiltNodes) {
        if (!IsProcessRunning())
            return;
        pdf::InheritedValues values{};
        if (node.number != top && node.parent != 0 && m_nodeIndex.contains(node.parent)) {
            if (const auto source = lookup(node.number)) {
                const auto own = inheritance.Own(source->dictionary);
                for (size_t k = 0; k < values.size(); ++k)
                    if (own.present[k])
                        values[k] = own.values[k];
            }
        } else {
            values = inheritance.Below(node.number);
        }
        if (node.number == top && !values[0] && sizeLost)
            values[0] = sizes.Value();
        std::string lines;
        for (size_t k = 0; k < values.size(); ++k)
            if (values[k])
                lines += std::string(pdf::kInheritableKeys[k]) + " " + std::string(*values[k]) + " \r";
        node.text.insert(node.text.rfind(">> \rendobj\r"), lines);
    }
    for (BlankPage& blank : m_blankPages) {
        const std::optional<std::string_view> mediaBox = inheritance.Below(blank.parent)[0];
        blank.mediaBox = mediaBox ? *mediaBox : sizes.Value().value_or("[0 0 612 792]");
    }
}

// The source's catalog, chosen as the Standard engine chooses it (the first
// one that names its pages, else the last one), gives the new catalog its
// other entries: outlines, names, forms, page labels, metadata and the rest.
std::string_view CAdvancedRebuildCls::ChosenCatalog() const
{
    std::string_view chosen;
    for (const ObjectRecord& record : m_specialRecords) {
        if (!IsProcessRunning())
            return {};
        if (!pdf::LooksLikeCatalog(record.text))
            continue;
        chosen = record.text;
        const pdf::Dictionary catalog = pdf::ReadObjectDictionary(chosen);
        const pdf::DictionaryEntry* pages = catalog.Find("/Pages");
        if (pages != nullptr && pdf::ReferencedNumber(pages->value) > 0)
            break;
    }
    return chosen;
}

void CAdvancedRebuildCls::ReadSourceCatalogEntries()
{
    const std::string_view chosen = ChosenCatalog();
    if (!IsProcessRunning())
        return;
    const pdf::Dictionary catalog = pdf::ReadObjectDictionary(chosen);
    std::unordered_set<std::string_view> copied = {"/Type", "/Pages"};
    for (const pdf::DictionaryEntry& entry : catalog.entries) {
        // Strings of an encrypted file are encrypted for their own object.
        if (!copied.insert(entry.key).second || (entry.holdsString && !m_encryptionText.empty()))
            continue;
        m_sourceCatalogEntries += std::string(entry.key) + " " + std::string(entry.value) + "\r";
    }
}

std::string CAdvancedRebuildCls::CatalogText() const
{
    std::string text = std::to_string(m_highestObjectNumber + 10) + " 0 obj\n";
    const int32_t root = m_rebuiltNodes.back().number;
    text += "<</Type/Catalog/Pages " + std::to_string(root) + " " + std::to_string(GenerationOf(root)) + " R\r";
    text += m_sourceCatalogEntries;
    text += ">> \r";
    text += "endobj\r";
    return text;
}
