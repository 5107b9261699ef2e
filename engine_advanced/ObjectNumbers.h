#pragma once
#include <cstdint>

// The largest object number a PDF reader accepts. A rebuild whose table
// would pass it (a garbled header such as "2147483647 0 obj") is refused
// rather than writing millions of placeholders or wrapping the new
// catalog's number past the 32-bit range.
inline constexpr int32_t kHighestObjectNumber = 8388607;
