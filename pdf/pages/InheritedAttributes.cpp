/*
 * Resolves what pages inherit by climbing from a node to its ancestors, then carrying values back
 * down. Below and MeetsLostNode both climb through the lookup and remember their answers, so
 * siblings don't repeat the walk. The values are views, so the text behind the dictionaries must
 * outlive the resolver. CommonestValue separately counts values to offer the most frequent one.
 */
#include "pdf/pages/InheritedAttributes.h"

#include "runstate/RecoveryJob.h"

#include <unordered_set>
#include <utility>
#include <vector>

namespace pdf {

InheritanceResolver::OwnValues InheritanceResolver::Own(const Dictionary& dictionary) const
{
    OwnValues own;
    for (size_t k = 0; k < kInheritableKeys.size(); ++k) {
        const DictionaryEntry* entry = dictionary.Find(kInheritableKeys[k]);
        own.present[k] = entry != nullptr;
        // An incomplete dictionary may hold the key past the point it was read to.
        own.settled[k] = entry != nullptr || dictionary.complete;
        // The key stays marked present without a value, so Below hands down nothing rather than an
        // ancestor's value that this node overrides.
        if (entry != nullptr && !(m_encrypted && entry->holdsString))
            own.values[k] = entry->value;
    }
    return own;
}

// The returned reference stays valid while later calls add nodes, as unordered_map does not move
// its elements.
const InheritedValues& InheritanceResolver::Below(int32_t number)
{
    if (const auto known = m_below.find(number); known != m_below.end())
        return known->second;

    // Up from the node until a known node, a lost one, a root or a cycle.
    std::vector<std::pair<int32_t, OwnValues>> path;
    std::unordered_set<int32_t> visited;
    InheritedValues above{};
    for (int32_t current = number; IsProcessRunning();) {
        if (const auto known = m_below.find(current); known != m_below.end()) {
            above = known->second;
            break;
        }
        const std::optional<SurvivingNode> node = m_lookup(current);
        if (!node)
            break;
        path.emplace_back(current, Own(node->dictionary));
        visited.insert(current);
        // Parents that form a loop end the climb here, as if the last node were a root.
        if (node->parent <= 0 || visited.contains(node->parent))
            break;
        current = node->parent;
    }

    // Down again: each node's own value, else what reaches it from above.
    for (auto step = path.rbegin(); step != path.rend(); ++step) {
        const OwnValues& own = step->second;
        InheritedValues below{};
        // A present key wins even without a value; an absent one passes on the ancestor's value
        // only if the dictionary was read whole.
        for (size_t k = 0; k < kInheritableKeys.size(); ++k)
            below[k] = own.present[k] ? own.values[k] : own.settled[k] ? above[k] : std::nullopt;
        // Each node on the path is stored too, so a later climb from a sibling stops at their
        // shared parent.
        above = m_below.insert_or_assign(step->first, below).first->second;
    }
    // A node in the path is already stored; a lost start node has an empty path and gets an empty
    // set here.
    return m_below.try_emplace(number, above).first->second;
}

bool InheritanceResolver::MeetsLostNode(int32_t number) const
{
    // Pages share their parents: each way up is walked once.
    if (const auto known = m_meetsLost.find(number); known != m_meetsLost.end())
        return known->second;
    std::unordered_set<int32_t> visited;
    for (int32_t current = number; current > 0 && visited.insert(current).second;) {
        // A stopped walk has proved nothing, so its answer is not remembered.
        if (!IsProcessRunning())
            return false;
        const std::optional<SurvivingNode> node = m_lookup(current);
        if (!node)
            return m_meetsLost[number] = true;
        current = node->parent;
    }
    return m_meetsLost[number] = false;
}

void CommonestValue::Add(std::string_view value)
{
    const size_t count = ++m_counts[value];
    // Only a higher count replaces the best, so the value that got there first stays: A, B, B, A
    // gives B.
    if (count > m_bestCount) {
        m_bestCount = count;
        m_best = value;
    }
}

std::optional<std::string_view> CommonestValue::Value() const
{
    return m_best;
}

}  // namespace pdf
