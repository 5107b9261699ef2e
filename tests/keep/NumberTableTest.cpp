// The tables by object number that replaced hash tables: what is set is what
// is read, across its blocks, at the ends of the range and outside it, and for
// the 4-byte form values with a high half or a low half of all ones too; the
// walk gives every number that holds a value once, ascending.
#include "pdf/syntax/NumberTable.h"
#include "pdf/syntax/WideNumberTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

template <typename Table>
class NumberTables : public testing::Test {};
using TableTypes = testing::Types<pdf::NumberTable<uint64_t>, pdf::WideNumberTable<uint64_t>>;
TYPED_TEST_SUITE(NumberTables, TableTypes);

TYPED_TEST(NumberTables, HoldWhatAMapHoldsAndWalkItInOrder)
{
    constexpr uint64_t kHigh = uint64_t{1} << 32;
    TypeParam table(UINT64_MAX);
    std::map<int32_t, uint64_t> expected;
    // Both ends of the range, both sides of a block's edge, values set
    // again (narrow over wide, wide over narrow, all-ones low half over
    // narrow and back), and ones cleared by setting them absent.
    for (const auto& [number, value] : std::vector<std::pair<int32_t, uint64_t>>{
             {1, 0}, {511, 7}, {512, 8}, {513, UINT32_MAX}, {514, kHigh}, {515, 3 * kHigh + UINT32_MAX},
             {pdf::kHighestObjectNumber, (uint64_t{5} << 48) | 42}, {512, 80 | (uint64_t{1} << 40)}, {513, 9},
             {514, UINT32_MAX}, {70000, 5}, {70001, kHigh + 1}, {70002, UINT32_MAX}}) {
        table.Set(number, value);
        expected[number] = value;
    }
    for (const int32_t cleared : {70000, 70001, 70002}) {
        table.Set(cleared, UINT64_MAX);
        expected.erase(cleared);
    }
    // Outside the range too, in order.
    for (const int32_t outside : {0, -1, pdf::kHighestObjectNumber + 1, INT32_MAX}) {
        table.Set(outside, outside == 0 ? UINT32_MAX : 3);
        expected[outside] = outside == 0 ? UINT32_MAX : 3;
    }
    table.Set(-1, UINT64_MAX);
    expected.erase(-1);

    EXPECT_EQ(table.Count(), expected.size());
    for (const int32_t number : {-1, 2, 510, 70000, 70001, 70002, pdf::kHighestObjectNumber - 1})
        EXPECT_FALSE(table.Contains(number)) << number;
    std::vector<std::pair<int32_t, uint64_t>> walked;
    table.ForEach([&walked](int32_t number, uint64_t value) { walked.emplace_back(number, value); });
    const std::vector<std::pair<int32_t, uint64_t>> ascending(expected.begin(), expected.end());
    EXPECT_EQ(walked, ascending);
    for (const auto& [number, value] : expected)
        EXPECT_EQ(table.Get(number), value) << number;

    table.Clear();
    EXPECT_EQ(table.Count(), 0u);
    EXPECT_EQ(table.Get(512), UINT64_MAX);
    EXPECT_EQ(table.Get(515), UINT64_MAX);
}
