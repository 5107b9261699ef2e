#pragma once
// Which page attributes a page-tree node hands down to the pages below it,
// found by walking up from a node through its surviving ancestors. Both
// engines use it when the nodes that carried those attributes are left out
// or rebuilt, so that the pages keep their size, fonts and images.
#include "pdf/syntax/PdfDictionary.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace pdf {

// The attributes a page inherits from its ancestors.
inline constexpr std::array<std::string_view, 4> kInheritableKeys = {"/MediaBox", "/CropBox", "/Resources", "/Rotate"};

// Values by the index of their key in kInheritableKeys; nullopt when none
// reaches, or when the one that would reach cannot be copied safely.
using InheritedValues = std::array<std::optional<std::string_view>, kInheritableKeys.size()>;

// A node of the source that survived: its dictionary and its parent's number
// (0 when it names none).
struct SurvivingNode {
    Dictionary dictionary;
    int32_t parent = 0;
};

class InheritanceResolver {
public:
    using Lookup = std::function<std::optional<SurvivingNode>(int32_t number)>;

    // In an encrypted file strings are encrypted for their own object, so a
    // value holding one cannot be copied into another object.
    InheritanceResolver(Lookup lookup, bool encrypted) : m_lookup(std::move(lookup)), m_encrypted(encrypted) {}

    // What a kid of node `number` inherits: the node's own values, else the
    // nearest ancestor's. A lost node, or an entry that cannot be read,
    // ends the walk for the attributes not yet found.
    const InheritedValues& Below(int32_t number);

    // Per key: true when the dictionary settles the key (holds it, or is
    // complete without it); the value when it can be copied.
    struct OwnValues {
        InheritedValues values;
        std::array<bool, kInheritableKeys.size()> settled{};
        std::array<bool, kInheritableKeys.size()> present{};
    };
    OwnValues Own(const Dictionary& dictionary) const;

    // True when the way up from node `number` meets a node that is lost
    // (what it handed down went with it), false when it reaches a top.
    bool MeetsLostNode(int32_t number) const;

private:
    Lookup m_lookup;
    bool m_encrypted;
    std::unordered_map<int32_t, InheritedValues> m_below;
    mutable std::unordered_map<int32_t, bool> m_meetsLost;
};

// The value most pages give themselves (the first seen of equal counts):
// the size for a page whose only size was in a lost node, where the
// surviving pages show one, rather than a size no page has.
class CommonestValue {
public:
    void Add(std::string_view value);
    std::optional<std::string_view> Value() const;

private:
    std::unordered_map<std::string_view, size_t> m_counts;
    std::optional<std::string_view> m_best;
    size_t m_bestCount = 0;
};

}  // namespace pdf
