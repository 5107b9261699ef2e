#pragma once
// What a page's content stream uses, read from its decoded data: the font
// names before each "Tf", the XObject names before each "Do", and whether
// the data reads as page content at all (text or path operators) rather
// than a font program, an image or a glyph procedure.
#include <set>
#include <string>
#include <string_view>

namespace pdf {

struct ContentUse {
    std::set<std::string> fonts;      // "/F1"
    std::set<std::string> xobjects;   // "/Im0"
    bool readsAsPageContent = false;
    bool marks = false;               // it shows text or paints a path of its own
};

ContentUse ReadContentUse(std::string_view data);

// The decoded data of a stream object's text: as it stands without a
// filter, inflated as far as it goes for FlateDecode alone (a stream cut
// part-way gives the part that inflates), nothing for any other filter. The
// data runs to "endstream", or to the end of the text when that was cut.
std::string DecodedStreamData(std::string_view objectText, uint64_t cap);

}  // namespace pdf
