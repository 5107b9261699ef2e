#include "extract/CodedImageSize.h"

namespace extract {
namespace {

uint32_t BigEndian(const unsigned char* p, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

}  // namespace

std::optional<CodedImageSize> Jpeg2000Size(const unsigned char* data, size_t size)
{
    // SOC then SIZ open every codestream, bare or inside a JP2 file's box.
    // SIZ: Lsiz, Rsiz, Xsiz, Ysiz, XOsiz, YOsiz, XTsiz, YTsiz, XTOsiz,
    // YTOsiz, Csiz.
    constexpr size_t kSizBytes = 4 + 2 + 2 + 8 * 4 + 2;
    for (size_t at = 0; at + kSizBytes <= size; ++at) {
        if (data[at] != 0xFF || data[at + 1] != 0x4F || data[at + 2] != 0xFF || data[at + 3] != 0x51)
            continue;
        const unsigned char* siz = data + at + 4;
        const uint32_t x = BigEndian(siz + 4, 4);
        const uint32_t y = BigEndian(siz + 8, 4);
        const uint32_t x0 = BigEndian(siz + 12, 4);
        const uint32_t y0 = BigEndian(siz + 16, 4);
        CodedImageSize found;
        found.width = x > x0 ? int64_t{x} - x0 : 0;
        found.height = y > y0 ? int64_t{y} - y0 : 0;
        found.components = static_cast<int>(BigEndian(siz + 36, 2));
        return found;
    }
    return std::nullopt;
}

}  // namespace extract
