#pragma once
// PNG files made in memory from rows of 8-bit samples: every row with the
// Sub filter, the data compressed by zlib in one piece. No library context:
// the session's writer and the preview's thumbnails both use it.
#include <cstddef>

namespace extract {

// zlib's fastest level: larger files of the same pixels, for files that are
// read once or a few times.
inline constexpr int kFastestPngLevel = 1;

// The pixels: `written` components a pixel (1 grey, 2 grey and alpha, 3 RGB,
// 4 RGBA), the first `written` of each `n`-byte source pixel, rows `stride`
// bytes apart.
struct PngImage {
    const unsigned char* samples = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;
    int n = 0;
    int written = 0;
};

// The sizes of the two buffers EncodePng needs; false for an image that a
// PNG of one data chunk cannot hold (no pixels, more than 4 GiB of data, or
// `written` outside 1..n or 1..4).
bool PngBufferSizes(const PngImage& image, size_t& filtered, size_t& file);

// The whole PNG file into `file`, with `filtered` as scratch (both of the
// sizes PngBufferSizes gave), at zlib's `level` (-1 its default); the file's
// length, or 0 when the data could not be compressed.
size_t EncodePng(const PngImage& image, int level, unsigned char* filtered, unsigned char* file);

}  // namespace extract
