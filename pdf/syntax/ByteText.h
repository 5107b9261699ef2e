#pragma once
// Plain byte-string helpers shared by the scanner, the page-tree plan and the
// writers. The engine never parses PDF syntax; it only looks for substrings.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace pdf {

// The white space that the leading-number rule skips (the C locale's set).
bool IsBlankByte(char c);

// Leading white space skipped, optional sign, decimal digits; 0 when no digit
// follows; a value beyond 32 bits gives the nearest limit.
int32_t LeadingNumber(std::string_view text);

// Bytes up to, not including, the first NUL.
std::string_view CutAtNul(std::string_view bytes);

// Bytes up to the first NUL that stands outside a literal string: text
// strings (UTF-16 titles, page piece data) hold NUL bytes in intact files.
// From the "stream" keyword on, any NUL ends the text, as data is not syntax.
std::string_view CutAtNulOutsideStrings(std::string_view bytes);

// True when needle stands in text at an index greater than 0.
bool FoundPastStart(std::string_view text, std::string_view needle);

bool Contains(std::string_view text, std::string_view needle);

// True when one of `keys`, each beginning with "/", stands in `text`: one
// pass over its slashes instead of a search per key.
bool ContainsAnySlashed(std::string_view text, std::initializer_list<std::string_view> keys);

// text.substr(from, count) that yields an empty view when from is past the end.
std::string_view SafeSub(std::string_view text, size_t from, size_t count = std::string_view::npos);

// The bytes with every CR that stands before an LF left out: what a
// text-mode transfer, which turns each LF into CR LF, had been given.
std::string LineFeedsRestored(std::string_view bytes);

// Overwrites the `space` bytes at `at` with `entry` (blank-padded or cut to
// that space), but only when the entry's text without its padding fits:
// a reference is never cut in half.
bool RewriteInPlace(char* at, size_t space, std::string_view entry);

}  // namespace pdf
