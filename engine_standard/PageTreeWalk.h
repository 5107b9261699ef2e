#pragma once
// The order in which the source's own page tree shows its pages. Files often
// store pages apart from that order (a cover written last), and the flat
// node lists its kids in the order this walk gives.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace standard {

// A page-tree node of the source that survived, as the walk reads it.
struct WalkedNode {
    std::vector<int32_t> kids;   // as its Kids array lists them
    int32_t parent = 0;          // 0 when it names none
    std::optional<int64_t> count = std::nullopt;   // its /Count, when readable
};

struct PageTreeSource {
    int32_t root = 0;                        // the catalog's node; 0 when unknown
    std::vector<int32_t> nodesInFileOrder;   // every surviving node
    std::unordered_map<int32_t, WalkedNode> nodes;
    // The pages that name each number as their parent, in file order.
    std::unordered_map<int32_t, std::vector<int32_t>> pagesByParent;
    // A page's place in file order; nullopt for a number that is no page.
    std::function<std::optional<size_t>(int32_t number)> pagePlace;
};

// One kid the walk reached: a page, or a number that a surviving node lists
// but that is neither a page nor a node, surviving or known by its kids.
struct ReachedKid {
    int32_t number = 0;
    int32_t lostUnder = 0;   // for a lost kid: the node that lists it; else 0
};

// Depth first from the catalog's node. A lost node, where a surviving node
// lists it or the catalog names it, is stood in for by the surviving nodes
// and the pages that name it as their parent. The surviving nodes no walk
// reached follow,
// each walked on its own; those groups, and the nodes that stand in for one
// lost node, go in the file order of their first page, as nothing else tells
// their order. A node is entered once, so repeated kids and loops end; a
// page is given once for each listing on the walk from one start (a node
// walked apart does not give again what an earlier start gave); nodes
// deeper than a fixed bound are entered only on their own. A cleared
// running flag ends the walk early.
std::vector<ReachedKid> WalkPageTree(const PageTreeSource& source, const std::atomic<int32_t>& running);

}  // namespace standard
