// The fast searches give the answers of the plain ones they replace, also
// where a match straddles the blocks a backward search works in.
#include "pdf/syntax/ByteSearch.h"
#include "pdf/syntax/ByteText.h"
#include "pdf/source/ReadOnlyFile.h"
#include "pdf/source/WholeFile.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// A text far larger than one search block, with matches at its edges, on
// block boundaries and in between.
std::string LargeText()
{
    std::string text(300000, 'x');
    for (const size_t at : {size_t{0}, size_t{65535}, size_t{65536 + 100}, size_t{131070}, size_t{299993}})
        text.replace(at, 7, "/Encryp");
    text.replace(200000, 8, "/Encrypt");
    return text;
}

}  // namespace

TEST(ByteSearch, MatchesTheStandardSearches)
{
    const std::string large = LargeText();
    // Places whose first and last bytes match the needle's, but not the rest.
    std::string nearMisses;
    for (int i = 0; i < 20; ++i)
        nearMisses += "abXd";
    nearMisses += "abcd" + nearMisses;
    struct Case {
        std::string text;
        std::string needle;
    };
    const Case cases[] = {
        {large, "/Encryp"}, {large, "/Encrypt"}, {large, "x/E"}, {large, "absent"}, {"", "a"}, {"a", ""},
        {"abcabc", "abc"}, {"ab", "abc"}, {"aaaa", "aa"}, {nearMisses, "abcd"}, {nearMisses, "d"},
        {large, std::string(40, 'x')},
        // Texts shorter than one block of sixteen places, with near misses.
        {"abXdabcd", "abcd"}, {"/Parent/Pag/Page", "/Page"}, {"/Pages", "/Pages"}, {"/Pagex", "/Pages"},
    };
    for (const Case& c : cases) {
        const std::string_view text(c.text);
        for (size_t from : {size_t{0}, size_t{1}, size_t{81}, size_t{65536}, size_t{199999}, size_t{200000}, text.size(),
                            text.size() + 1}) {
            EXPECT_EQ(pdf::FindBytes(text, c.needle, from), text.find(c.needle, from)) << c.needle << " " << from;
            EXPECT_EQ(pdf::FindLastBytes(text, c.needle, from), text.rfind(c.needle, from)) << c.needle << " " << from;
        }
        EXPECT_EQ(pdf::FindLastBytes(text, c.needle), text.rfind(c.needle)) << c.needle;
    }
}

TEST(ByteSearch, SlashPassFindsWhatASearchPerKeyFinds)
{
    const std::initializer_list<std::string_view> keys = {"/D ", "/D[", "/Dest", "/Fit"};
    for (const std::string_view text : {"", "/", "/D", "<</D [1 0 R]>>", "<</D[1 0 R]>>", "<</Dx 1/Des 2>>",
                                        "<</Type/Action/S/GoTo/Dest 4 0 R>>", "/FitH", "x/Fi", "/Kind/Small/Value 10"}) {
        const bool any = std::any_of(keys.begin(), keys.end(),
                                     [text](std::string_view key) { return text.find(key) != std::string_view::npos; });
        EXPECT_EQ(pdf::ContainsAnySlashed(text, keys), any) << text;
    }
}

TEST(ByteSearch, LineEndsAsAByteWalkFindsThem)
{
    const std::string text = "a\nbb\r\n\rccc\n\n" + std::string(1000, 'd') + "\re";
    const auto walked = [&text](size_t from, size_t to) {
        to = std::min(to, text.size());
        if (from >= to)
            return to;
        while (from < to && text[from] != '\r' && text[from] != '\n')
            ++from;
        return from;
    };
    pdf::LineEnds ends(text);
    // Forward walks in steps of every size, then jumps back, each bounded or not.
    for (size_t bound : {size_t{1}, size_t{3}, size_t{100}, std::string::npos}) {
        for (size_t from = 0; from <= text.size() + 1; ++from) {
            const size_t to = bound == std::string::npos ? bound : from + bound;
            EXPECT_EQ(ends.Next(from, to), walked(from, to)) << from << " " << bound;
        }
        EXPECT_EQ(ends.Next(2, 100), walked(2, 100));
        EXPECT_EQ(ends.Next(0, std::string::npos), walked(0, std::string::npos));
    }
}

TEST(ByteSearch, KeywordCursorFindsWhatEachLineHolds)
{
    // Lines of every length around keywords, more than two search blocks of
    // them, so that keywords straddle the blocks the cursor reads ahead.
    std::string text;
    for (size_t n = 0; text.size() < (size_t{5} << 19); ++n)
        text += std::string(n % 97, 'a') + (n % 3 == 0 ? " 0 obj" : " 0 ob") + std::string(n % 13, 'b') + "\n";
    const std::string_view keyword = " 0 obj";
    pdf::KeywordCursor cursor(text, keyword);
    size_t checked = 0;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        // Every other stretch of lines is skipped, as stream data is.
        if ((start / 65536) % 2 == 0) {
            const size_t found = std::string_view(text).substr(start, end - start).find(keyword);
            ASSERT_EQ(cursor.Next(start, end), found == std::string_view::npos ? end : start + found) << start;
            // A part of the line ending inside the keyword holds none of it.
            if (found != std::string_view::npos) {
                ASSERT_EQ(cursor.Next(start, start + found + 3), start + found + 3);
            }
            ++checked;
        }
        start = end + 1;
    }
    EXPECT_GT(checked, 1000u);
    EXPECT_EQ(cursor.Next(0, 200), std::string_view(text).substr(0, 200).find(keyword));
}

TEST(ByteSearch, FileHoldsSearchesAcrossItsReadBlocks)
{
    const fixture::TempDir dir;
    // The file is read a mebibyte at a time: "/ObjStm" is put across the
    // first boundary, then at the very end.
    constexpr size_t kBlock = size_t{1} << 20;
    std::string bytes(2 * kBlock + 100, 'x');
    const auto holds = [&dir, &bytes](std::string_view needle) {
        fixture::WriteFile(dir / "source.pdf", bytes);
        return pdf::FileHolds(dir / "source.pdf", needle);
    };
    EXPECT_FALSE(holds("/ObjStm"));
    bytes.replace(kBlock - 3, 7, "/ObjStm");
    EXPECT_TRUE(holds("/ObjStm"));
    bytes.replace(kBlock - 3, 7, "xxxxxxx");
    bytes.replace(bytes.size() - 7, 7, "/ObjStm");
    EXPECT_TRUE(holds("/ObjStm"));
    EXPECT_FALSE(pdf::FileHolds(dir / "missing.pdf", "/ObjStm"));
    EXPECT_FALSE(pdf::FileHolds(dir.path(), "/ObjStm"));

    const pdf::ReadOnlyFile file(dir / "source.pdf");
    const auto whole = pdf::ReadOpenFile(file.fd(), bytes.size() + 10);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->view(), bytes);
    EXPECT_FALSE(pdf::ReadOpenFile(-1, 10));
}

TEST(ByteSearch, LineFeedsRestoredDropsOnlyTheCrBeforeEachLf)
{
    const auto byteByByte = [](std::string_view bytes) {
        std::string restored;
        for (size_t i = 0; i < bytes.size(); ++i)
            if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n'))
                restored += bytes[i];
        return restored;
    };
    for (const std::string& bytes : std::initializer_list<std::string>{"", "\r\n", "\r\r\n", "a\rb\n", "x\r", "\n\r\n\r", "\r\n\r\nab\r\n\r",
                                    "line\r\n" + std::string(70000, 'z') + "\r\r\n\n\r"})
        EXPECT_EQ(pdf::LineFeedsRestored(bytes), byteByByte(bytes)) << bytes.size();
}
