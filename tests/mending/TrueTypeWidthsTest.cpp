// Glyph widths read from a font program's own metrics, as a cut file's
// lost /W array is rebuilt from them: scaled to thousandths of an em, the
// glyphs past the last metric sharing its width, and nothing from a program
// whose tables are cut or do not read; then taken by CID through a map.
#include "pdf/mending/fonts/TrueTypeWidths.h"
#include "tests/fixtures/PdfFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TrueTypeWidths, ReadFromTheMetricTablesThatLieWhole)
{
    const std::string program = fixture::TrueTypeProgram({0, 1229, 1434, 1024, 1024}, 2048, 4, 400);
    const size_t glyphData = program.size() - 400;
    std::string lyingDirectory = program;
    lyingDirectory[12 + 3 * 16 + 8] = '\x7f';   // hmtx's offset far past the end
    const struct {
        const char* name;
        std::string program;
        std::vector<int32_t> widths;
    } cases[] = {
        {"whole", program, {0, 600, 700, 500, 500}},
        {"glyphs sharing the last metric", fixture::TrueTypeProgram({500, 250, 250}, 1000, 1), {500, 500, 500}},
        {"cut in the glyph data", program.substr(0, glyphData + 10), {0, 600, 700, 500, 500}},
        {"cut in hmtx", program.substr(0, glyphData - 20), {}},
        {"cut in the directory", program.substr(0, 40), {}},
        {"hmtx's offset past the end", lyingDirectory, {}},
        {"more metrics than glyphs", fixture::TrueTypeProgram({500, 600}, 1000, 3), {}},
        {"units per em of 0", fixture::TrueTypeProgram({500}, 0, 1), {}},
        {"no metrics", fixture::TrueTypeProgram({500}, 1000, 0), {}},
        {"no font", "%!PS-AdobeFont-1.0: Something 001.000\n", {}},
        {"empty", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pdf::TrueTypeGlyphWidths(c.program), c.widths);
    }
}

TEST(TrueTypeWidths, MapStreamGivesEachCidItsGlyphsWidth)
{
    const std::vector<int32_t> glyphs = {0, 600, 700};
    const struct {
        const char* name;
        std::vector<int32_t> glyphWidths;
        std::string map;
        std::vector<int32_t> widths;
    } cases[] = {
        {"each CID its glyph", glyphs, std::string("\0\2\0\1\0\0", 6), {700, 600, 0}},
        {"a glyph past the program's", glyphs, std::string("\0\1\1\0", 4), {600, 0}},
        {"an odd byte at the end", glyphs, std::string("\0\1\0", 3), {600}},
        {"no map data", glyphs, "", {}},
        {"no glyph widths", {}, std::string("\0\1", 2), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pdf::WidthsByCid(c.glyphWidths, c.map), c.widths);
    }
}

TEST(TrueTypeWidths, CidArrayListsEachWidthAndTheSharedTailAsARange)
{
    const struct {
        std::vector<int32_t> widths;
        const char* array;
    } cases[] = {
        {{}, "[]"},
        {{500}, "[0[500]]"},
        {{1, 2, 3}, "[0[1 2 3]]"},
        {{0, 600, 700, 500, 500}, "[0[0 600 700] 3 4 500]"},
        {{600, 600}, "[0 1 600]"},
        {{500, 600, 600, 500}, "[0[500 600 600 500]]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pdf::CidWidthsArray(c.widths), c.array);
}

}  // namespace
