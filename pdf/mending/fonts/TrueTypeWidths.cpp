/*
 * Turns the metric tables of a TrueType program into the text of a PDF widths array.
 * TrueTypeGlyphWidths finds four tables through the directory and scales each advance to
 * thousandths of an em. WidthsByCid can then reorder that list by CID, and CidWidthsArray writes a
 * list out. Numbers are fetched through Read, which yields nothing outside the bytes given, so a
 * cut program ends in an empty list.
 */
#include "pdf/mending/fonts/TrueTypeWidths.h"

#include <algorithm>
#include <optional>

namespace {

constexpr size_t kDirectoryStart = 12;
constexpr size_t kTableRecord = 16;

std::optional<uint32_t> Read(std::string_view bytes, size_t at, size_t size)
{
    // The size is compared with what is left after `at`, since `at + size` could wrap round for a
    // huge offset.
    if (at > bytes.size() || size > bytes.size() - at)
        return std::nullopt;
    uint32_t value = 0;
    // High byte first: 0x03 0xE8 gives 3 * 256 + 232 = 1000.
    for (size_t i = 0; i < size; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The table with this tag, when it lies whole in the program.
std::string_view Table(std::string_view program, std::string_view tag)
{
    const auto count = Read(program, 4, 2);
    if (!count)
        return {};
    for (size_t i = 0; i < *count; ++i) {
        // Record 1 starts at 12 + 16 = 28, so its offset is read at 36 and its length at 40.
        const size_t record = kDirectoryStart + i * kTableRecord;
        const auto offset = Read(program, record + 8, 4), length = Read(program, record + 12, 4);
        if (!offset || !length)
            return {};
        if (program.substr(record, 4) == tag)
            return *offset <= program.size() && *length <= program.size() - *offset
                       ? program.substr(*offset, *length)
                       : std::string_view{};
    }
    return {};
}

}  // namespace

namespace pdf {

std::vector<int32_t> TrueTypeGlyphWidths(std::string_view program)
{
    const std::string_view head = Table(program, "head"), hhea = Table(program, "hhea");
    const std::string_view maxp = Table(program, "maxp"), hmtx = Table(program, "hmtx");
    const auto unitsPerEm = Read(head, 18, 2);
    const auto metrics = Read(hhea, 34, 2);
    const auto glyphs = Read(maxp, 4, 2);
    // The units the format allows; a metric count beyond the glyphs is no font's.
    if (!unitsPerEm || *unitsPerEm < 16 || *unitsPerEm > 16384 || !metrics || *metrics == 0 || !glyphs ||
        *metrics > *glyphs || hmtx.size() / 4 < *metrics)
        return {};
    std::vector<int32_t> widths;
    widths.reserve(*glyphs);
    for (uint32_t glyph = 0; glyph < *glyphs; ++glyph) {
        // Glyphs from the last metric on repeat its advance. The checks above make both the
        // subtraction and the dereference valid.
        const uint32_t advance = *Read(hmtx, 4 * std::min(glyph, *metrics - 1), 2);
        // Adding half the divisor rounds to nearest: 1229 units of 2048 give 1230024 / 2048 = 600.
        widths.push_back(static_cast<int32_t>((advance * 1000 + *unitsPerEm / 2) / *unitsPerEm));
    }
    return widths;
}

std::vector<int32_t> WidthsByCid(const std::vector<int32_t>& glyphWidths, std::string_view cidToGid)
{
    std::vector<int32_t> widths;
    if (glyphWidths.empty())
        return widths;
    widths.reserve(cidToGid.size() / 2);
    for (size_t at = 0; at + 1 < cidToGid.size(); at += 2) {
        const uint32_t glyph = *Read(cidToGid, at, 2);
        widths.push_back(glyphWidths[glyph < glyphWidths.size() ? glyph : 0]);
    }
    return widths;
}

std::string CidWidthsArray(const std::vector<int32_t>& widths)
{
    // The glyphs from `tail` on share the last width (the hmtx tail does).
    size_t tail = widths.size();
    while (tail > 0 && widths[tail - 1] == widths.back())
        --tail;
    // A run of one saves nothing as a range, so it is listed with the others. Widths 500 600 700
    // 700 700 leave tail at 2 and give "[0[500 600] 2 4 700]"; an empty list gives "[]".
    if (widths.size() - tail < 2)
        tail = widths.size();
    std::string text = "[";
    if (tail > 0) {
        text += "0[";
        for (size_t glyph = 0; glyph < tail; ++glyph)
            text += (glyph == 0 ? "" : " ") + std::to_string(widths[glyph]);
        text += "]";
    }
    if (tail < widths.size())
        text += (tail > 0 ? " " : "") + std::to_string(tail) + " " + std::to_string(widths.size() - 1) + " " +
                std::to_string(widths.back());
    return text + "]";
}

}  // namespace pdf
