#pragma once
// The order of a document's pages where its page tree is lost, from what
// else the document says about them: the destinations of its outline and
// of its named destinations, in the order they first name each page, then
// each page's /StructParents (tagged documents number their pages in
// order), then file order.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace pdf {

// An object's text by its number; nullopt for a number that has none.
using ObjectTextLookup = std::function<std::optional<std::string_view>(int32_t number)>;

struct PageInFile {
    int32_t number = 0;
    std::string_view text;
};

// The places (into `pages`, given in file order) in the order the hints
// give. A page no hint places keeps the page before it in file order, as
// writers keep a chapter's pages together. Walks are bounded and poll the
// running flag; what a stop leaves unplaced keeps file order.
std::vector<size_t> HintedPageOrder(const std::vector<PageInFile>& pages, std::string_view catalogText,
                                    const ObjectTextLookup& objectText);

}  // namespace pdf
