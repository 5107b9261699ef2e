// How far an object's text reaches for the searches: NUL bytes inside
// literal strings belong to the text, any other NUL ends it.
#include "pdf/syntax/ByteText.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

TEST(ObjectText, RunsPastNulOnlyInsideStrings)
{
    struct Case {
        const char* name;
        std::string bytes;
        size_t kept;
    };
    const std::string utf16 = "1 0 obj<</T (\xFE\xFF\0A) /Type/Page>>endobj"s;
    const std::string nested = "1 0 obj<</T (a (\0) \\) \0) /Type/Page>>endobj"s;
    const std::string data = "1 0 obj<</Length 3>>stream\n(\0)\nendstream endobj"s;
    const Case cases[] = {
        {"NUL in a string", utf16, utf16.size()},
        {"NUL in nested and escaped parentheses", nested, nested.size()},
        {"NUL outside a string", "1 0 obj<</A 1\0/Type/Page>>"s, 13},
        {"NUL in stream data, even after a parenthesis", data, data.find('\0')},
        {"string that never closes", "1 0 obj<</T (open\0 /Type/Page>>"s, 17},
        {"parenthesis in a comment", "1 0 obj % (\n<</A\0>>"s, 16},
        {"no NUL", "1 0 obj<</A (b)>>endobj"s, 23},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pdf::CutAtNulOutsideStrings(c.bytes).size(), c.kept) << c.name;
}
