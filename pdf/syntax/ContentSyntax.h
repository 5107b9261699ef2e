#pragma once
// Page content made whole for strict readers. Damage and careless writers
// leave content streams that tolerant readers draw and strict ones refuse: a
// stray ")" or "]", a string or array cut by the end of the stream, hex
// strings holding other bytes, integers beyond 64 bits. Here the content is
// read the way tolerant readers read it and, only where that differs from
// its bytes, written back as read; every other byte stays where it was.
#include <optional>
#include <string>
#include <string_view>

namespace pdf {

// The content rewritten, or nullopt when it reads whole (or nests deeper than
// any page does). A stray ")", "]", ">", ">>", "{" or "}" becomes a blank,
// between operators with the operands before it (readers take it for an
// operator they do not know); a hex string's other bytes become zero
// digits, as readers take them; an integer too large for 64 bits
// becomes a real of the same value; a stray "#" in a name is written "#23";
// a dictionary whose last key lost its value gets null; strings, hex
// strings, arrays and dictionaries open at the end are closed there. Inline
// image data (after "ID", up to "EI") is never read as tokens.
std::optional<std::string> ContentMended(std::string_view content);

}  // namespace pdf
