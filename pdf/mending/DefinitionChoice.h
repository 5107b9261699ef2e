#pragma once
// Which of several definitions of one object number counts. An appended
// update defines a number again, and the later definition is the current
// one; but where a cross-reference table survives and names one of them by
// its exact offset, that one is what readers take (a later definition can be
// a decoy the table never named), and where the definitions differ in
// generation, the one the references name is.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pdf {

class SourceKeywords;

struct Definition {
    uint64_t offset = 0;   // of its header line, in the source
    int32_t generation = 0;
};

// The in-use entries of every cross-reference table and stream the source
// still holds, by number; a later one in the file overrides an earlier one
// (an appended update's table comes after the one it updates).
using SurvivingTable = std::unordered_map<int32_t, Definition>;
// `found`: the keywords' places in `source`, when a pass found them.
SurvivingTable ReadSurvivingTables(std::string_view source, const SourceKeywords* found = nullptr);

// After the expansion turned `source` into `expanded`, the offsets past the
// first byte it changed name nothing: their entries go.
void KeepEntriesBeforeChanges(SurvivingTable& table, std::string_view source, std::string_view expanded);

// The generations that references name, by number, for the numbers asked.
using NamedGenerations = std::unordered_map<int32_t, std::unordered_set<int32_t>>;

// Of a number's definitions (at least one, in file order, as `definitionOf`
// gives each of `indexes`), the position of the one that counts: the one
// `listed` (the table's entry for the number, or null) names by offset; else,
// where references name some of the definitions' generations but not all,
// the last of those; else the last.
size_t ChosenDefinition(std::span<const uint32_t> indexes, const std::function<Definition(uint32_t)>& definitionOf,
                        const Definition* listed, const std::unordered_set<int32_t>* named);

// Runs `choose` on every number that the `count` definitions (indexes 0 to
// count - 1 in file order; `numberOf` gives each one's number, nullopt for
// an index that is no definition) hold more than
// once, with its definitions' indexes in file order and the index of the one
// that counts; `definitionOf` gives a definition by its index, and is asked
// only for the numbers defined more than once; `texts(visit)` hands every
// object's text to `visit`, and is called only when generations differ, to
// read which ones references name. What it holds besides is a byte a number
// and 8 bytes a definition of a number defined more than once.
void ChooseDefinitions(size_t count, const std::function<std::optional<int32_t>(uint32_t)>& numberOf,
                       const std::function<Definition(uint32_t)>& definitionOf,
                       const SurvivingTable& table,
                       const std::function<void(const std::function<void(std::string_view)>&)>& texts,
                       const std::function<void(std::span<const uint32_t> indexes, uint32_t chosen)>& choose);

}  // namespace pdf
