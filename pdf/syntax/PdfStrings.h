#pragma once
// String values as they stand in an object's text: literal "(...)" with its
// escapes and nested parentheses, and hexadecimal "<...>".
#include <optional>
#include <string>
#include <string_view>

namespace pdf {

// The bytes of the string value that starts at `at` ("(" or a "<" that does
// not open a dictionary), with `end` set one past it; nullopt when no string
// starts there or it does not close.
std::optional<std::string> ReadStringValue(std::string_view text, size_t at, size_t& end);

// One past the "]" that closes the array opened at `open`, its strings
// (which may hold "]", as a binary /ID does) passed over; npos when it does
// not close.
size_t ArrayEnd(std::string_view text, size_t open);

// One past the ")" that closes the literal string opening at `at` (nested
// parentheses balanced, a backslash escaping the byte after it); npos when
// it does not close.
size_t LiteralStringEnd(std::string_view text, size_t at);

// `bytes` written as a hexadecimal string value, "<...>".
std::string HexStringValue(std::string_view bytes);

}  // namespace pdf
