// The table by object number that replaced hash tables: what is set is what
// is read, across its blocks, at the ends of the range and outside it; its walk
// gives every number that holds a value once, ascending.
#include "pdf/syntax/NumberTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

TEST(NumberTable, HoldsWhatAMapHoldsAndWalksItInOrder)
{
    pdf::NumberTable<uint64_t> table(UINT64_MAX);
    std::map<int32_t, uint64_t> expected;
    // Both ends of the range, both sides of a block's edge, a value set
    // again, and one cleared by setting it absent.
    for (const auto& [number, value] : std::vector<std::pair<int32_t, uint64_t>>{
             {1, 0}, {511, 7}, {512, 8}, {513, 9}, {pdf::kHighestObjectNumber, 42}, {512, 80}, {70000, 5}}) {
        table.Set(number, value);
        expected[number] = value;
    }
    table.Set(70000, UINT64_MAX);
    expected.erase(70000);
    // Outside the range too, in order.
    for (const int32_t outside : {0, -1, pdf::kHighestObjectNumber + 1, INT32_MAX}) {
        table.Set(outside, 3);
        expected[outside] = 3;
    }
    table.Set(-1, UINT64_MAX);
    expected.erase(-1);

    EXPECT_EQ(table.Count(), expected.size());
    for (const int32_t number : {-1, 2, 510, 70000, pdf::kHighestObjectNumber - 1})
        EXPECT_FALSE(table.Contains(number)) << number;
    std::vector<std::pair<int32_t, uint64_t>> walked;
    table.ForEach([&walked](int32_t number, uint64_t value) { walked.emplace_back(number, value); });
    const std::vector<std::pair<int32_t, uint64_t>> ascending(expected.begin(), expected.end());
    EXPECT_EQ(walked, ascending);
    for (const auto& [number, value] : expected)
        EXPECT_EQ(table.Get(number), value) << number;

    table.Clear();
    EXPECT_TRUE(table.Empty());
    EXPECT_EQ(table.Get(512), UINT64_MAX);
}
