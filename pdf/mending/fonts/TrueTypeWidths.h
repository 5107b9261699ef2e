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

// The width of each CID through a /CIDToGIDMap stream's data (two bytes
// a CID, the glyph number high byte first); a CID mapped past the glyphs
// takes glyph 0's. Empty when either is empty.
std::vector<int32_t> WidthsByCid(const std::vector<int32_t>& glyphWidths, std::string_view cidToGid);

// A CIDFont's /W array for widths by CID from 0: the widths one by one,
// then the run of CIDs that share the last width as one range.
std::string CidWidthsArray(const std::vector<int32_t>& widths);

}  // namespace pdf
