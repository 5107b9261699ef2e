#pragma once
// What makes a dictionary a page when its /Type does not say so, and the
// page objects a repair writes anew: the type put right, and a copy of a
// page under a number of its own for a page the tree lists twice.
#include "pdf/syntax/PdfDictionary.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pdf {

// A dictionary with /Contents, /MediaBox or /Resources and no /Kids: a page,
// where a page-tree node lists it, whatever its /Type says (readers draw a
// "/Type /Pgae" or a page without /Type that a node lists).
bool HasPageEntries(const Dictionary& dictionary);
// False when `text` holds none of the keys HasPageEntries looks for: no
// dictionary read from it can have them, so none needs to be read.
bool MayHavePageEntries(std::string_view text);

// The object's text with "/Type /Page": a wrong value replaced, a missing
// entry put first. Nullopt when it says /Page already, or when its
// dictionary does not read whole.
std::optional<std::string> WithPageType(std::string_view objectText);

// The object's text under `number`: its header's number replaced (leading
// blanks dropped). Nullopt when the text does not begin with a number.
std::optional<std::string> Renumbered(std::string_view objectText, int32_t number);

}  // namespace pdf
