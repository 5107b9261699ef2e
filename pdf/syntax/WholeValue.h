#pragma once
// The syntax stage's first check, made for speed: whether an object's value
// reads whole as it stands, by one pass over its bytes that allocates
// nothing. Nearly every object a repair copies is whole; whatever this pass
// cannot call whole (damage, or a form it leaves alone, such as nesting
// deeper than documents go) goes to the tokeniser, which reads it the
// tolerant way.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace pdf {

// Where an object's value, read whole, leaves the rest of its text.
struct ValueShape {
    bool dictionary = false;          // the value is a dictionary
    bool stream = false;              // the keyword "stream" follows it
    size_t streamAt = 0;              // where that keyword stands (the text's end without one)
    std::optional<size_t> endobj;     // where "endobj" follows it, when no stream does
    std::optional<uint64_t> length;   // the dictionary's first /Length that is a direct integer

    bool operator==(const ValueShape&) const = default;
};

// The shape of the value that begins at `valueBegin` (just after "N G obj")
// in `text`, read up to `limit` (where the keyword "stream" that begins
// stream data stands, or the text's end); nullopt unless the value and what
// follows it up to "stream" or "endobj" read whole.
std::optional<ValueShape> WholeValueShape(std::string_view text, size_t valueBegin, size_t limit);

}  // namespace pdf
