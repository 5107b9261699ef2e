#pragma once
// The indirect references ("12 0 R") an object's text makes. A lost object
// that other objects still name holds its number all the same: new objects
// are numbered above the highest number found or named.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace pdf {

// The highest object number that `text` names in a reference, 0 when none.
// Only the part before stream data counts (data is not syntax), and only
// numbers that leave room for the new objects above them: a reference near
// or past the ceiling of the range is not followed.
int32_t HighestReferencedNumber(std::string_view text);

// The numbers that the references in `value` name, in the order they stand
// ("[3 0 R 9 0 R]" gives 3, 9); what is not a reference is passed over.
std::vector<int32_t> ReferencedNumbers(std::string_view value);

// Every reference of `text` before its stream data, with its generation.
void ForEachReference(std::string_view text, const std::function<void(int32_t number, int32_t generation)>& visit);

}  // namespace pdf
