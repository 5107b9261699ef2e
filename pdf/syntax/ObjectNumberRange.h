#pragma once
#include <cstdint>

namespace pdf {

// The largest object number a PDF reader accepts. A header line with a
// number outside 1..kHighestObjectNumber ("-1 0 obj", "2147483647 0 obj")
// is not an object to either engine: taken as one, it wraps the numbers
// given to new objects or makes a table of millions of entries.
inline constexpr int32_t kHighestObjectNumber = 8388607;

constexpr bool IsObjectNumber(int64_t number)
{
    return number >= 1 && number <= kHighestObjectNumber;
}

// New objects of a rebuilt file take at most this many numbers above the
// highest number in use.
inline constexpr int64_t kNewNumberRoom = 10;

// Whether an object keeps its number in a rebuilt file: above this the new
// objects would have no numbers left, so such an object is left out.
constexpr bool LeavesNewNumberRoom(int64_t number)
{
    return IsObjectNumber(number) && number <= kHighestObjectNumber - kNewNumberRoom;
}

// Whether a header line's leading number lets the line start an object.
// 0 comes from a line that does not begin with the number ("endobj 6 0 obj"
// on one line): its object is kept in the output, unlisted.
constexpr bool IsHeaderNumber(int64_t number)
{
    return number == 0 || IsObjectNumber(number);
}

}  // namespace pdf
