/*
 * Flattens a page tree into one list of pages and lost kids, with an explicit stack inside a walk
 * and recursion only where a lost node is stood in for. WalkPageTree calls Start before Rest,
 * because Rest takes up just the nodes that Start left out of m_entered. Walks write into
 * m_reached, which Apart swaps out so that a subtree becomes a group for Append to sort. m_entered
 * is shared by all walks and never shrinks, which is what ends loops.
 */
#include "engine_standard/PageTreeWalk.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace standard {
namespace {

// Far deeper than any tree a writer makes; it bounds the walk's memory.
constexpr size_t kDeepestNode = 512;

// Kids walked apart, placed by the file order of their first page.
struct Group {
    size_t firstPage = std::numeric_limits<size_t>::max();
    std::vector<ReachedKid> kids;
};

class Walk {
public:
    Walk(const PageTreeSource& source, const std::atomic<int32_t>& running) : m_source(source), m_running(running)
    {
        for (const int32_t number : source.nodesInFileOrder) {
            const auto node = source.nodes.find(number);
            if (node != source.nodes.end() && !source.nodes.contains(node->second.parent))
                m_orphans[node->second.parent].push_back(number);
        }
    }

    void Start()
    {
        if (m_source.nodes.contains(m_source.root))
            From(m_source.root, 0);
        else if (m_source.root != 0)
            StandIn(m_source.root, 0);
    }

    // Every node not reached yet: those whose parent is lost first, then
    // those in a loop.
    void Rest()
    {
        std::vector<Group> groups;
        // The first pass starts at the top of each detached subtree, so nodes below it are entered
        // there and not split into groups of their own.
        for (const bool orphansOnly : {true, false}) {
            for (const int32_t number : m_source.nodesInFileOrder) {
                // A stop here drops the groups gathered so far; the result is then what Start
                // gave.
                if (m_running.load() == 0)
                    return;
                const auto node = m_source.nodes.find(number);
                if (node == m_source.nodes.end() || m_entered.contains(number))
                    continue;
                if (!orphansOnly || !m_source.nodes.contains(node->second.parent))
                    groups.push_back(Apart(number, 0));
            }
        }
        Append(std::move(groups));
    }

    std::vector<ReachedKid> Reached() && { return std::move(m_reached); }

private:
    void From(int32_t start, size_t depth)
    {
        const auto first = m_source.nodes.find(start);
        if (first == m_source.nodes.end() || !m_entered.insert(start).second)
            return;
        struct Frame {
            int32_t number;
            const std::vector<int32_t>* kids;
            size_t next = 0;
        };
        std::vector<Frame> stack;
        stack.push_back({start, &first->second.kids});
        // A page this walk lists again is given again, as readers show it
        // again; one that an earlier walk or a stand-in gave is given once.
        std::unordered_set<int32_t> listedHere;
        while (!stack.empty() && m_running.load() != 0) {
            Frame& frame = stack.back();
            if (frame.next == frame.kids->size()) {
                stack.pop_back();
                continue;
            }
            const int32_t kid = (*frame.kids)[frame.next++];
            if (m_source.pagePlace(kid)) {
                // For a page 5 not given before, kids {5, 5} yield two entries: the first listing
                // enters both sets, the second fails the listedHere insert and skips the m_given
                // test.
                if (!listedHere.insert(kid).second || m_given.insert(kid).second)
                    m_reached.push_back({kid, 0});
                continue;
            }
            // A node refused for its depth stays out of m_entered, so Rest can still start it at
            // depth 0. From there, a stack of 511 frames takes one more and a stack of 512 none.
            if (m_entered.contains(kid) || depth + stack.size() >= kDeepestNode)
                continue;
            const auto node = m_source.nodes.find(kid);
            if (node != m_source.nodes.end()) {
                m_entered.insert(kid);
                stack.push_back({kid, &node->second.kids});   // invalidates `frame`
            } else if (!StandIn(kid, depth + stack.size()) && m_given.insert(kid).second) {
                // `frame` is still valid here: this branch pushes nothing, and walks under StandIn
                // use their own stacks.
                m_reached.push_back({kid, frame.number});
            }
        }
    }

    // The surviving nodes and the pages that name the lost node `number` as
    // their parent, in its place; false when there are none.
    bool StandIn(int32_t number, size_t depth)
    {
        const auto orphans = m_orphans.find(number);
        const auto pages = m_source.pagesByParent.find(number);
        // The number is entered before its orphans are walked, so a node below them that lists it
        // again cannot stand it in twice.
        if ((orphans == m_orphans.end() && pages == m_source.pagesByParent.end()) || !m_entered.insert(number).second)
            return false;
        std::vector<Group> groups;
        if (orphans != m_orphans.end())
            for (const int32_t orphan : orphans->second)
                if (!m_entered.contains(orphan))
                    groups.push_back(Apart(orphan, depth + 1));
        // Pages follow the orphans' walks, so a page that an orphan lists stays in that orphan's
        // group.
        if (pages != m_source.pagesByParent.end())
            for (const int32_t page : pages->second)
                if (const std::optional<size_t> place = m_source.pagePlace(page); place && m_given.insert(page).second)
                    groups.push_back({*place, {{page, 0}}});
        Append(std::move(groups));
        return true;
    }

    Group Apart(int32_t start, size_t depth)
    {
        Group group;
        // From appends to m_reached, so the list so far is parked in the group; the second swap
        // restores it and leaves the group this walk's kids.
        std::swap(group.kids, m_reached);
        From(start, depth);
        std::swap(group.kids, m_reached);
        for (const ReachedKid& kid : group.kids)
            if (const std::optional<size_t> place = m_source.pagePlace(kid.number))
                group.firstPage = std::min(group.firstPage, *place);
        return group;
    }

    void Append(std::vector<Group> groups)
    {
        // A group without a page keeps the maximum and goes last: first pages 7, none, 2 become 2,
        // 7, none. Ties keep the order they were walked in.
        std::stable_sort(groups.begin(), groups.end(),
                         [](const Group& a, const Group& b) { return a.firstPage < b.firstPage; });
        for (Group& group : groups)
            m_reached.insert(m_reached.end(), group.kids.begin(), group.kids.end());
    }

    const PageTreeSource& m_source;
    const std::atomic<int32_t>& m_running;
    std::unordered_map<int32_t, std::vector<int32_t>> m_orphans;   // by the lost parent they name
    // Surviving nodes, and lost numbers already stood in for.
    std::unordered_set<int32_t> m_entered;
    // Pages and lost kids alike.
    std::unordered_set<int32_t> m_given;
    std::vector<ReachedKid> m_reached;
};

}  // namespace

std::vector<ReachedKid> WalkPageTree(const PageTreeSource& source, const std::atomic<int32_t>& running)
{
    Walk walk(source, running);
    walk.Start();
    walk.Rest();
    return std::move(walk).Reached();
}

}  // namespace standard
