#pragma once
// The 20-byte entries of a cross-reference table, formatted by hand into the
// caller's buffer: a table of a million objects is a million entries, and a
// formatting call with its own string per entry cost more than the rest of
// the table's writing.
#include <cstdint>
#include <string>
#include <string_view>

namespace pdf {

// Appends the offset in at least ten bytes, a blank, the generation in at
// least five, a blank, `kind` ('n' or 'f') and `end` (the two bytes that
// close the entry, such as "\r\n" or " \r"): the same bytes as printf's
// "%010lld %05lld %c" followed by `end`.
void AppendTableEntry(std::string& out, int64_t offset, int64_t generation, char kind, std::string_view end);

}  // namespace pdf
