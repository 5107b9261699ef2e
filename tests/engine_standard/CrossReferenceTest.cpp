/*
 * Checks the pieces that build a cross-reference table. Definitions of object numbers go into a
 * CrossReference, which settles the offset that wins and writes the table text; the helpers render
 * that text and pick one entry out of it, so the tests judge the bytes a PDF reader would see.
 * Separate tests cover the format of an entry, the split of a table into sections around missing
 * numbers, and the list of object spans that keeps file order while duplicates and removals thin
 * it out.
 */
#include "engine_standard/CrossReference.h"
#include "engine_standard/SpansInFileOrder.h"
#include "pdf/streams/TableEntries.h"
#include "pdf/streams/TableSections.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using standard::CrossReference;

std::string TableOf(const CrossReference& xref)
{
    std::string table;
    xref.WriteTable([&table](std::string_view piece) { table += piece; });
    return table;
}

// The offset the table lists for `number`, or "" when its entry is free.
std::string OffsetListed(const CrossReference& xref, int number)
{
    const std::string table = TableOf(xref);
    // Skips the "xref" line and the line with first number and count. After "0 7" the entries
    // start at byte 11, so number 2 sits at 11 + 2 * 20 = 51. This needs a table of one section
    // from 0 and a number below Size().
    const size_t entries = table.find("\r\n", table.find("\r\n") + 2) + 2;
    const std::string entry = table.substr(entries + static_cast<size_t>(number) * 20, 20);
    // Byte 17 follows ten offset digits, a space, five generation digits and a space.
    return entry[17] == 'n' ? entry.substr(0, 10) : "";
}

TEST(CrossReference, DefinitionsApplyInCallOrder)
{
    struct Case {
        const char* name;
        std::vector<std::pair<bool, uint64_t>> calls;   // (if absent, offset) for number 3
        std::string listed;
    };
    const std::vector<Case> cases = {
        {"LaterDefineReplaces", {{false, 10}, {false, 20}}, "0000000020"},
        {"IfAbsentAfterDefineIsIgnored", {{false, 10}, {true, 20}}, "0000000010"},
        {"DefineAfterIfAbsentReplaces", {{true, 10}, {false, 20}}, "0000000020"},
        {"FirstIfAbsentHolds", {{true, 10}, {true, 20}}, "0000000010"},
    };
    for (const Case& c : cases) {
        CrossReference xref;
        for (const auto& [ifAbsent, offset] : c.calls) {
            if (ifAbsent)
                xref.DefineIfAbsent(3, offset);
            else
                xref.Define(3, offset);
            // A query between calls settles the log; later calls still count.
            EXPECT_TRUE(xref.IsDefined(3)) << c.name;
        }
        EXPECT_EQ(OffsetListed(xref, 3), c.listed) << c.name;
        // Size counts entry 0 too, so a highest number of 3 gives 4.
        EXPECT_EQ(xref.Size(), 4) << c.name;
    }
}

TEST(CrossReference, LateDefinitionsTakeTheirPlaces)
{
    // After a body of 100 the late calls are few (merged in); after one of
    // 4 they are as many as the body (the whole log sorted).
    for (const int body : {100, 4}) {
        CrossReference xref;
        for (int number = 1; number <= body; ++number)
            xref.Define(number, 1000 + static_cast<uint64_t>(number));
        // These calls come out of number order: 2 and 1 replace their offsets, 3 keeps 1003
        // because it is already defined, and body + 1 extends the table.
        xref.Define(2, 9);
        xref.DefineIfAbsent(3, 8);
        xref.Define(body + 1, 5);
        xref.Define(1, 7);
        EXPECT_EQ(OffsetListed(xref, 1), "0000000007") << body;
        EXPECT_EQ(OffsetListed(xref, 2), "0000000009") << body;
        EXPECT_EQ(OffsetListed(xref, 3), "0000001003") << body;
        EXPECT_EQ(OffsetListed(xref, 4), "0000001004") << body;
        EXPECT_EQ(OffsetListed(xref, body + 1), "0000000005") << body;
        EXPECT_EQ(xref.Size(), body + 2) << body;
    }
}

TEST(CrossReference, FreeEntriesChainThroughEveryGap)
{
    CrossReference xref;
    // 0 and -4 leave no trace: the table runs from 0 to the highest number, 6, and entry 0 stays
    // the head of the free list.
    for (const int number : {6, 2, 3, 0, -4})
        xref.Define(number, 100 + static_cast<uint64_t>(number));
    EXPECT_FALSE(xref.IsDefined(0));
    EXPECT_FALSE(xref.IsDefined(4));
    // A free entry holds the number of the next free one in place of an offset: 0 leads to 1, then
    // 4, 5 and back to 0, which ends the chain.
    EXPECT_EQ(TableOf(xref), "xref\r\n0 7\r\n"
                             "0000000001 65535 f\r\n"
                             "0000000004 00000 f\r\n"
                             "0000000102 00000 n\r\n"
                             "0000000103 00000 n\r\n"
                             "0000000005 00000 f\r\n"
                             "0000000000 00000 f\r\n"
                             "0000000106 00000 n\r\n");
}

// The hand-made entry gives the bytes printf gives, past ten and five digits too.
TEST(TableEntries, SameBytesAsPrintf)
{
    struct Case {
        int64_t offset;
        int64_t generation;
        char kind;
    };
    // The widths are minimums: 10000000000 takes eleven digits, and a minus sign counts towards
    // the width, so -5 gives "-000000005". INT64_MIN has no positive counterpart in 64 bits, so
    // negating it would overflow.
    const Case cases[] = {{0, 65535, 'f'},          {17, 0, 'n'},          {9999999999, 99999, 'n'},
                          {10000000000, 100000, 'n'}, {4294967296, 3, 'n'}, {INT64_MAX, 0, 'n'},
                          {-5, -2, 'f'},             {INT64_MIN, 0, 'f'}};
    for (const Case& c : cases) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%010lld %05lld %c\r\n", static_cast<long long>(c.offset),
                      static_cast<long long>(c.generation), c.kind);
        // Text already present shows that the entry is appended and nothing is cleared.
        std::string entry = "xref ";
        pdf::AppendTableEntry(entry, c.offset, c.generation, c.kind, "\r\n");
        EXPECT_EQ(entry, "xref " + std::string(expected)) << c.offset;
    }
}

TEST(TableSections, LongestRunsOfMissingNumbersAreLeftOutFirst)
{
    const auto range = [](int32_t first, int32_t last) {
        std::vector<int32_t> numbers;
        for (int32_t n = first; n <= last; ++n)
            numbers.push_back(n);
        return numbers;
    };
    const auto with = [](std::vector<int32_t> numbers, std::initializer_list<int32_t> more) {
        numbers.insert(numbers.end(), more);
        return numbers;
    };
    struct Case {
        const char* name;
        std::vector<int32_t> numbers;
        int32_t last;
        std::vector<std::pair<int64_t, int64_t>> sections;   // first, count
    };
    // With {1, 1002} the run 2 to 1001 has 1000 numbers and stays; with {1, 1003} it has 1001, so
    // the table splits into 0 to 1 and 1003. In OnlyTheLongerRunGoes the runs have 599 and 2499
    // numbers, and the shorter one stays inside the first section. Number 0 is listed even when no
    // number is given.
    const Case cases[] = {
        {"NoNumbers", {}, 0, {{0, 1}}},
        {"StrayLargeNumber", {2, 3, 8000000, 8000001}, 8000001, {{0, 4}, {8000000, 2}}},
        {"ThousandMissingStayListed", {1, 1002}, 1002, {{0, 1003}}},
        {"ThousandAndOneMissingAreLeftOut", {1, 1003}, 1003, {{0, 2}, {1003, 1}}},
        // Fewer missing numbers than listed ones: one section, however long the run.
        {"DroppedNodesStayListed", with(range(1, 5000), {9000}), 9000, {{0, 9001}}},
        {"OnlyTheLongerRunGoes", with(range(1, 900), {1500, 4000}), 4000, {{0, 1501}, {4000, 1}}},
        {"ShortTailReachesTheLast", {1}, 500, {{0, 501}}},
        {"LongTailIsLeftOut", {1}, 5000, {{0, 2}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<int64_t, int64_t>> sections;
        for (const pdf::TableSection& section : pdf::TableSections(c.numbers, c.last))
            sections.emplace_back(section.first, section.count);
        EXPECT_EQ(sections, c.sections) << c.name;
    }
}

// The chosen definition of a number (7: the one at offset 10), else the last.
TEST(SpansInFileOrder, OneDefinitionStaysInTheFirstPlaceAndRemovalsKeepTheOrder)
{
    standard::SpansInFileOrder spans;
    constexpr int32_t trailer = 999;
    const std::vector<ObjectSpan> found = {{5, 0, 1}, {7, 10, 1}, {5, 20, 1}, {9, 30, 1},   {7, 40, 1},
                                           {4, 50, 1}, {5, 60, 2}, {trailer, 70, 1}, {trailer, 80, 1}};
    for (uint32_t i = 0; i < found.size(); ++i)
        spans.Append(2 * i, found[i]);
    spans.KeepOneDefinitionInFirstPlace(trailer, {{7, 10}});
    std::vector<std::pair<uint32_t, uint32_t>> kept;   // (ordinal, offset)
    for (const auto& [ordinal, span] : spans)
        kept.emplace_back(ordinal, span.offset);
    // Number 5 keeps its last definition, at 60, under its first ordinal, 0. Number 7 keeps the
    // chosen one at 10, and the trailer keeps its first, at 70, rather than its last.
    EXPECT_EQ(kept, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 60}, {2, 10}, {6, 30}, {10, 50}, {14, 70}}));
    EXPECT_EQ(spans.Find(0)->length, 2);

    std::atomic<int32_t> running{1};
    // The ordinals may be unsorted, repeated or unknown: 99 matches nothing and the second 2 has
    // no further effect.
    spans.Remove({10, 2, 99, 2}, running);
    std::vector<std::pair<uint32_t, uint32_t>> left;
    for (const auto& [ordinal, span] : spans)
        left.emplace_back(ordinal, span.offset);
    EXPECT_EQ(left, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 60}, {6, 30}, {14, 70}}));
    ASSERT_NE(spans.Find(6), nullptr);
    EXPECT_EQ(spans.Find(6)->number, 9);
    EXPECT_EQ(spans.Find(2), nullptr);

    running = 0;
    // With the flag cleared the removal leaves the list as it was.
    spans.Remove({0}, running);
    EXPECT_EQ(spans.size(), 3u);
}

}  // namespace
