#pragma once
// Glyph widths from a TrueType (or OpenType) font program's own tables, for
// a font whose widths array went with a cut while its program survived.
// Writers put the metric tables near the program's start, so a program cut
// part-way often still holds them; a table that does not lie whole in the
// bytes given is not read.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pdf {

// The advance width of every glyph, in thousandths of an em, by glyph
// number; empty when the program's head, hhea, maxp or hmtx table is
// missing, cut or does not read.
std::vector<int32_t> TrueTypeGlyphWidths(std::string_view program);

// A CIDFont's /W array for CIDs that are glyph numbers: the widths one by
// one, then the run of glyphs that share the last width as one range.
std::string CidWidthsArray(const std::vector<int32_t>& widths);

}  // namespace pdf
