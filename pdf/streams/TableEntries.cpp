#include "pdf/streams/TableEntries.h"

namespace pdf {
namespace {

// The digits of `value`, zeros in front (after a minus sign) up to `width`
// bytes in all, as printf's "%0*lld" gives them.
void AppendPadded(std::string& out, int64_t value, size_t width)
{
    uint64_t magnitude = static_cast<uint64_t>(value);
    if (value < 0) {
        out.push_back('-');
        magnitude = 0 - magnitude;
        --width;
    }
    char digits[20];
    size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (count < width)
        out.append(width - count, '0');
    while (count > 0)
        out.push_back(digits[--count]);
}

}  // namespace

void AppendTableEntry(std::string& out, int64_t offset, int64_t generation, char kind, std::string_view end)
{
    AppendPadded(out, offset, 10);
    out.push_back(' ');
    AppendPadded(out, generation, 5);
    out.push_back(' ');
    out.push_back(kind);
    out.append(end);
}

}  // namespace pdf
