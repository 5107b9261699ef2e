#pragma once
// An object's own syntax made whole for strict readers. Bytes written over
// an object leave tokens no reader knows, a key without its value, brackets
// that never close, hex strings holding other characters, stray closing
// brackets, or no "endobj". Tolerant readers pass over what they cannot read
// and strict ones stop at it; here the object is read the tolerant way and
// written back as it was read, so every reader sees the same object. An
// object that reads whole is never rewritten.
#include "pdf/syntax/WholeValue.h"

#include <optional>
#include <string>
#include <string_view>

namespace pdf {

// The object's text rewritten, or nullopt when its syntax reads whole, when
// it is not "N G obj" text, or when it nests too deep to read. Only the
// object's value is read: from the keyword "stream" on (data and all) and
// from "endobj" on, the text is kept as it stands. An object that lost its
// "endobj" gets one.
std::optional<std::string> SyntaxMended(std::string_view objectText);

// Whether an object that the file's end cut (no "endobj", no stream) can
// be kept as far as it goes: its value is a dictionary, whole or cut
// between its entries, which SyntaxMended closes where the text ends.
bool ClosesWhereCut(std::string_view objectText);

// Where the value of an object that reads whole leaves the rest of its
// text, as the first check finds it: by the fast pass (which leaves what it
// cannot call whole to the tokeniser), or, `tokenised`, by the tokeniser
// alone. nullopt when the value does not read whole or nests too deep. The
// two must agree; the fuzz target holds them to it.
std::optional<ValueShape> WholeShape(std::string_view objectText, bool tokenised);

}  // namespace pdf
