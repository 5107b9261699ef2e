// Headers whose tokens stand on lines of their own are joined into one line
// in place; everything else stays byte for byte.
#include "pdf/syntax/SplitHeaders.h"

#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

TEST(SplitHeaders, JoinedInPlaceOnlyWhereSplit)
{
    struct Case {
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        {"3\n0\nobj\n<<>>", "3 0 obj\n<<>>"},
        {"%x\r\n12\r\n0\r\nobj<<>>", "%x\r\n12 0 obj  <<>>"},
        {"3  0\n\nobj\n", "3 0 obj  \n"},
        {"3 0 obj\n", "3 0 obj\n"},
        {"x3\n0\nobj\n", "x3\n0\nobj\n"},
        {"3\n10\nobj\n", "3\n10\nobj\n"},
        {"3\n0\nendobj\n", "3\n0\nendobj\n"},
        {"3\n0\nobjects\n", "3\n0\nobjects\n"},
        {"9999999\n0\nobj\n", "9999999\n0\nobj\n"},
        {"0\n0\nobj\n", "0\n0\nobj\n"},
    };
    fixture::RunningScope running;
    for (const Case& c : cases) {
        std::string bytes = c.before;
        pdf::JoinSplitObjectHeaders(bytes, [&bytes](size_t at, size_t) { return bytes.data() + at; });
        EXPECT_EQ(bytes, c.after) << c.before;
    }
}
