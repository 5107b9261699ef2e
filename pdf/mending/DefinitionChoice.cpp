/*
 * Finds which definition counts when one object number is defined more than once.
 * ReadSurvivingTables gathers the offsets and generations that the source's cross-reference tables
 * and streams still give. ChooseDefinitions groups the definitions by number and asks
 * ChosenDefinition about each group, which weighs the table's entry first, then the generations
 * references name, then file order. Table offsets are compared for equality with definition
 * offsets, so both must count from the same bytes; once the source has been expanded,
 * KeepEntriesBeforeChanges has to drop the entries that no longer fit before the table is used.
 */
#include "pdf/mending/DefinitionChoice.h"

#include "pdf/syntax/SourceKeywords.h"
#include "pdf/syntax/ByteSearch.h"
#include "pdf/syntax/ByteText.h"
#include "pdf/syntax/NumberTable.h"
#include "pdf/syntax/ObjectNumberRange.h"
#include "pdf/syntax/PdfCharacters.h"
#include "pdf/syntax/PdfDictionary.h"
#include "pdf/syntax/References.h"
#include "pdf/streams/XrefStreamEntries.h"
#include "runstate/RecoveryJob.h"

#include <algorithm>

namespace pdf {
namespace {

// The next token of a table line: digits, or one other byte; blanks first
// skipped. Empty at the end.
std::string_view NextToken(std::string_view text, size_t& at)
{
    while (at < text.size() && IsBlankByte(text[at]))
        ++at;
    const size_t start = at;
    if (at < text.size() && !pdf::IsPdfDigit(text[at]))
        return text.substr(at++, 1);
    // Twelve digits at most make one token, so its value always fits 64 bits; a longer run of
    // digits comes back as several tokens.
    while (at < text.size() && pdf::IsPdfDigit(text[at]) && at - start < 12)
        ++at;
    return text.substr(start, at - start);
}

// The value of a digit token, or -1 for an empty token or any other byte. No digit token is
// negative, so callers test for below zero to see that the table has ended.
int64_t TokenValue(std::string_view token)
{
    if (token.empty() || !pdf::IsPdfDigit(token.front()))
        return -1;
    int64_t value = 0;
    for (const char c : token)
        value = value * 10 + (c - '0');
    return value;
}

// The subsections after "xref" at `at`, read until something else stands.
void ReadTable(std::string_view source, size_t at, SurvivingTable& table)
{
    // Each round takes one subsection: "3 2" announces two entries, for objects 3 and 4. The "t"
    // of "trailer" gives -1 and ends the reading.
    while (IsProcessRunning()) {
        size_t next = at;
        const int64_t first = TokenValue(NextToken(source, next));
        const int64_t count = TokenValue(NextToken(source, next));
        if (first < 0 || count < 0)
            return;
        at = next;
        for (int64_t i = 0; i < count && IsProcessRunning(); ++i) {
            const int64_t offset = TokenValue(NextToken(source, next));
            const int64_t generation = TokenValue(NextToken(source, next));
            const std::string_view kind = NextToken(source, next);
            // A malformed entry ends the whole table, because the tokens after it can no longer be
            // lined up; the entries read before it stay.
            if (offset < 0 || generation < 0 || generation > 65535 || (kind != "n" && kind != "f"))
                return;
            at = next;
            // Free entries are stepped over but still counted, so the numbers of those after them
            // stay right. The number is checked before it is narrowed to 32 bits.
            if (kind == "n" && IsObjectNumber(first + i))
                table[static_cast<int32_t>(first + i)] = {static_cast<uint64_t>(offset),
                                                          static_cast<int32_t>(generation)};
        }
    }
}

// The cross-reference stream whose "/XRef" stands at `at`: its header line
// a little before, its data after "stream" up to its direct /Length or
// "endstream".
void ReadStream(std::string_view source, size_t at, SurvivingTable& table)
{
    // Both the " obj" before and the "stream" after must lie this near, so that a stray "/XRef"
    // isn't paired with some distant object.
    constexpr size_t kReach = 4096;
    const size_t obj = FindLastBytes(source.substr(0, at), " obj");
    const size_t keyword = FindBytes(source, "stream", at);
    if (obj == std::string_view::npos || at - obj > kReach || keyword == std::string_view::npos ||
        keyword - at > kReach)
        return;
    // Back to the start of the line, so that the head includes the object and generation numbers
    // before " obj".
    size_t line = obj;
    while (line > 0 && source[line - 1] != '\r' && source[line - 1] != '\n')
        --line;
    const std::string_view head = source.substr(line, keyword - line);
    // Past the six letters of "stream" and one line end; a further line end would already be data.
    size_t data = keyword + 6;
    if (source.substr(data, 2) == "\r\n")
        data += 2;
    else if (data < source.size() && (source[data] == '\n' || source[data] == '\r'))
        ++data;
    size_t end = FindBytes(source, "endstream", data);
    if (end == std::string_view::npos)
        return;
    const Dictionary dictionary = ReadObjectDictionary(head);
    const DictionaryEntry* length = dictionary.Find("/Length");
    // A /Length such as "15 0 R" is a reference, and its leading 15 must not be taken for a byte
    // count. A direct length can only shorten the data: one that reaches past "endstream" is cut
    // there.
    if (length != nullptr && ReferencedNumber(length->value) == 0 && LeadingNumber(length->value) >= 0)
        end = std::min<size_t>(end, data + static_cast<size_t>(LeadingNumber(length->value)));
    ForEachXrefStreamEntry(head, source.substr(data, end - data), [&table](int64_t number, uint64_t offset, int32_t generation) {
        if (IsObjectNumber(number) && generation >= 0 && generation <= 65535)
            table[static_cast<int32_t>(number)] = {offset, generation};
    });
}

}  // namespace

SurvivingTable ReadSurvivingTables(std::string_view source, const SourceKeywords* found)
{
    // Tables and cross-reference streams in file order: a later one overrides.
    std::vector<std::pair<size_t, bool>> places;   // (offset, is a stream)
    const KeywordPlaces tables = PlacesOf(found, source, "xref");
    for (size_t at = tables.First(); at != std::string_view::npos && IsProcessRunning(); at = tables.First(at + 4)) {
        // "xref" alone at a line's start ("startxref" is not one).
        const bool lineStart = at == 0 || source[at - 1] == '\r' || source[at - 1] == '\n';
        // A byte must follow the keyword, so an "xref" that ends the source is passed over; it has
        // no entries to read.
        const bool lineEnd = at + 4 < source.size() && (source[at + 4] == '\r' || source[at + 4] == '\n' ||
                                                        source[at + 4] == ' ');
        if (lineStart && lineEnd)
            places.emplace_back(at, false);
    }
    const KeywordPlaces streams = PlacesOf(found, source, "/XRef");
    for (size_t at = streams.First(); at != std::string_view::npos && IsProcessRunning(); at = streams.First(at + 5))
        places.emplace_back(at, true);
    // The two searches each added their own places; sorting by offset merges them, and since
    // reading a table overwrites entries by number, the last in the file wins.
    std::sort(places.begin(), places.end());
    SurvivingTable table;
    for (const auto& [at, stream] : places) {
        if (stream)
            ReadStream(source, at, table);
        else
            ReadTable(source, at + 4, table);
    }
    return table;
}

void KeepEntriesBeforeChanges(SurvivingTable& table, std::string_view source, std::string_view expanded)
{
    // Only the length both texts share can be compared. Where one is merely the start of the
    // other, the shorter length counts as the first change.
    const size_t common = std::min(source.size(), expanded.size());
    const auto changed = std::mismatch(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(common),
                                       expanded.begin());
    const auto unchanged = static_cast<uint64_t>(changed.first - source.begin());
    // If the texts first differ at byte 500, an entry at 499 stays and one at 500 goes.
    std::erase_if(table, [unchanged](const auto& entry) { return entry.second.offset >= unchanged; });
}

// Returns a position within `indexes`, not the definition's own index. `indexes` must not be
// empty, or the last line would wrap below zero.
size_t ChosenDefinition(std::span<const uint32_t> indexes, const std::function<Definition(uint32_t)>& definitionOf,
                        const Definition* listed, const std::unordered_set<int32_t>* named)
{
    if (listed != nullptr)
        for (size_t i = indexes.size(); i-- > 0;) {
            const Definition definition = definitionOf(indexes[i]);
            // The offset alone isn't enough: an entry whose generation disagrees with the
            // definition found there is ignored, and the next rule decides.
            if (definition.offset == listed->offset && definition.generation == listed->generation)
                return i;
        }
    if (named != nullptr) {
        size_t last = indexes.size();
        bool unnamed = false;
        for (size_t i = 0; i < indexes.size(); ++i) {
            if (named->contains(definitionOf(indexes[i]).generation))
                last = i;
            else
                unnamed = true;
        }
        // With generations 0, 0, 1 and only 0 named, position 1 is chosen over the later position
        // 2. If the references name all of the generations or none, they tell nothing apart and
        // the last definition counts.
        if (unnamed && last < indexes.size())
            return last;
    }
    return indexes.size() - 1;
}

void ChooseDefinitions(size_t count, const std::function<std::optional<int32_t>(uint32_t)>& numberOf,
                       const std::function<Definition(uint32_t)>& definitionOf,
                       const SurvivingTable& table,
                       const std::function<void(const std::function<void(std::string_view)>&)>& texts,
                       const std::function<void(std::span<const uint32_t> indexes, uint32_t chosen)>& choose)
{
    // How often each number is defined, up to twice: only the numbers
    // defined more than once are sorted.
    NumberTable<uint8_t> defined;
    bool repeated = false;
    for (size_t i = 0; i < count; ++i) {
        const auto number = numberOf(static_cast<uint32_t>(i));
        if (!number)
            continue;
        // The count stops at two, which is all the later test needs and keeps it within its byte.
        const uint8_t seen = defined.Get(*number);
        if (seen < 2)
            defined.Set(*number, static_cast<uint8_t>(seen + 1));
        repeated = repeated || seen > 0;
    }
    if (!repeated)
        return;
    // Number (its sign bit turned over, so that negative numbers sort
    // first) and index: by number, and within a number in file order.
    std::vector<uint64_t> keys;
    // Number 5 at index 3 becomes 0x80000005 in the high half and 3 in the low half; number -1
    // gets 0x7FFFFFFF, just below number 0. Indexes must fit 32 bits, or they would spill into the
    // number.
    for (size_t i = 0; i < count; ++i)
        if (const auto number = numberOf(static_cast<uint32_t>(i)); number && defined.Get(*number) > 1)
            keys.push_back((uint64_t{static_cast<uint32_t>(*number) ^ 0x80000000u} << 32) | i);
    defined.Clear();
    const auto numberIn = [](uint64_t key) { return static_cast<int32_t>(static_cast<uint32_t>(key >> 32) ^ 0x80000000u); };
    const auto indexOf = [](uint64_t key) { return static_cast<uint32_t>(key); };
    std::sort(keys.begin(), keys.end());
    // Runs of one number, and whether any run mixes generations.
    std::vector<std::pair<size_t, size_t>> runs;
    std::unordered_set<int32_t> mixed;
    for (size_t first = 0; first < keys.size();) {
        size_t end = first + 1;
        const int32_t number = numberIn(keys[first]);
        while (end < keys.size() && numberIn(keys[end]) == number)
            ++end;
        if (end - first > 1) {
            runs.emplace_back(first, end);
            const int32_t generation = definitionOf(indexOf(keys[first])).generation;
            // One generation unlike the first is enough to mark the number, so the search stops
            // there.
            for (size_t i = first + 1; i < end && !mixed.contains(number); ++i)
                if (definitionOf(indexOf(keys[i])).generation != generation)
                    mixed.insert(number);
        }
        first = end;
    }
    if (runs.empty())
        return;
    NamedGenerations named;
    // Reading every object's text is the costly step, so it is done only for mixed numbers.
    // Numbers of one generation get no entry in `named` and are settled by offset or order.
    if (!mixed.empty())
        texts([&named, &mixed](std::string_view text) {
            ForEachReference(text, [&named, &mixed](int32_t number, int32_t generation) {
                if (mixed.contains(number))
                    named[number].insert(generation);
            });
        });
    std::vector<uint32_t> indexes;
    for (const auto& [first, end] : runs) {
        // A stop leaves the remaining numbers without a call to `choose`.
        if (!IsProcessRunning())
            return;
        const int32_t number = numberIn(keys[first]);
        // The vector is reused for each run, so the span given to `choose` holds only during that
        // call.
        indexes.clear();
        for (size_t i = first; i < end; ++i)
            indexes.push_back(indexOf(keys[i]));
        const auto listed = table.find(number);
        const auto names = named.find(number);
        // The position that comes back is turned into the definition's index here, as `choose`
        // expects.
        choose(indexes, indexes[ChosenDefinition(indexes, definitionOf,
                                                 listed == table.end() ? nullptr : &listed->second,
                                                 names == named.end() ? nullptr : &names->second)]);
    }
}

}  // namespace pdf
