#include "extract/PngEncoder.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>

namespace extract {
namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr size_t kHeaderLength = 13;
// Length, type and CRC around each chunk's data.
constexpr size_t kChunkFrame = 12;
// What comes before the compressed data: signature, header chunk, and the
// length and type of the data chunk.
constexpr size_t kBeforeData = sizeof kSignature + kChunkFrame + kHeaderLength + 8;
// The data chunk's CRC and the end chunk.
constexpr size_t kAfterData = 4 + kChunkFrame;

void PutBigEndian(unsigned char* at, uint32_t value)
{
    at[0] = static_cast<unsigned char>(value >> 24);
    at[1] = static_cast<unsigned char>(value >> 16);
    at[2] = static_cast<unsigned char>(value >> 8);
    at[3] = static_cast<unsigned char>(value);
}

// The chunk whose data (`size` bytes) already stands at at + 8: its length
// and type before, the CRC-32 over type and data after. Returns the end.
unsigned char* FrameChunk(unsigned char* at, const char type[4], uint32_t size)
{
    PutBigEndian(at, size);
    std::memcpy(at + 4, type, 4);
    const uLong crc = crc32_z(0, at + 4, 4 + static_cast<size_t>(size));
    PutBigEndian(at + 8 + size, static_cast<uint32_t>(crc));
    return at + kChunkFrame + size;
}

int PngColourType(int components)
{
    switch (components) {
    case 1: return 0;
    case 2: return 4;
    case 3: return 2;
    default: return 6;
    }
}

// Every row: the Sub filter byte, then each written sample minus the same
// component of the previous source pixel.
void FilterRows(const PngImage& image, unsigned char* raw)
{
    const int n = image.n;
    const size_t rowBytes = static_cast<size_t>(image.width) * n;
    for (int y = 0; y < image.height; ++y) {
        const unsigned char* row = image.samples + y * image.stride;
        *raw++ = 1;
        if (image.written == n) {
            // Every component written: one run over the row's bytes.
            std::memcpy(raw, row, static_cast<size_t>(n));
            for (size_t i = static_cast<size_t>(n); i < rowBytes; ++i)
                raw[i] = static_cast<unsigned char>(row[i] - row[i - n]);
            raw += rowBytes;
            continue;
        }
        for (int x = 0; x < image.width; ++x) {
            const unsigned char* pixel = row + static_cast<std::ptrdiff_t>(x) * n;
            for (int k = 0; k < image.written; ++k)
                *raw++ = static_cast<unsigned char>(x == 0 ? pixel[k] : pixel[k] - pixel[k - n]);
        }
    }
}

}  // namespace

bool PngBufferSizes(const PngImage& image, size_t& filtered, size_t& file)
{
    if (image.width <= 0 || image.height <= 0 || image.written < 1 || image.written > 4 || image.written > image.n)
        return false;
    const uint64_t raw = (static_cast<uint64_t>(image.width) * image.written + 1) * static_cast<uint64_t>(image.height);
    if (raw > UINT32_MAX)
        return false;
    filtered = static_cast<size_t>(raw);
    file = kBeforeData + compressBound(static_cast<uLong>(raw)) + kAfterData;
    return true;
}

size_t EncodePng(const PngImage& image, int level, unsigned char* filtered, unsigned char* file)
{
    size_t rawSize = 0;
    size_t fileSize = 0;
    if (!PngBufferSizes(image, rawSize, fileSize))
        return 0;
    FilterRows(image, filtered);
    uLongf compressedSize = static_cast<uLongf>(fileSize - kBeforeData - kAfterData);
    if (compress2(file + kBeforeData, &compressedSize, filtered, static_cast<uLong>(rawSize), level) != Z_OK ||
        compressedSize > UINT32_MAX)
        return 0;

    unsigned char* at = file;
    std::memcpy(at, kSignature, sizeof kSignature);
    at += sizeof kSignature;
    unsigned char* header = at + 8;
    PutBigEndian(header, static_cast<uint32_t>(image.width));
    PutBigEndian(header + 4, static_cast<uint32_t>(image.height));
    header[8] = 8;
    header[9] = static_cast<unsigned char>(PngColourType(image.written));
    header[10] = header[11] = header[12] = 0;
    at = FrameChunk(at, "IHDR", kHeaderLength);
    at = FrameChunk(at, "IDAT", static_cast<uint32_t>(compressedSize));
    at = FrameChunk(at, "IEND", 0);
    return static_cast<size_t>(at - file);
}

}  // namespace extract
