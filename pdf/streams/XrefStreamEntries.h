#pragma once
// The in-use entries (type 1: an offset and a generation) of a
// cross-reference stream, read from its dictionary and its data as the
// source holds them: FlateDecode (with the PNG predictors writers use),
// ASCIIHexDecode, or no filter.
#include <cstdint>
#include <functional>
#include <string_view>

namespace pdf {

// Hands every type-1 entry to `entry`; reads nothing from a stream whose
// /W, /Index or filter it does not know, and stops at the data's end.
void ForEachXrefStreamEntry(std::string_view dictionaryText, std::string_view data,
                            const std::function<void(int64_t number, uint64_t offset, int32_t generation)>& entry);

}  // namespace pdf
