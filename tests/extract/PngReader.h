#pragma once
// Reads a PNG file chunk by chunk and inflates its image data, checking
// every chunk's CRC, so that tests can look at the exact bytes written.
#include <cstdint>
#include <string>
#include <vector>

struct PngChunk {
    std::string type;
    std::string data;
    uint32_t crc = 0;
    bool crcMatches = false;
};

struct PngLayout {
    bool signatureOk = false;
    std::vector<PngChunk> chunks;
    uint32_t width = 0, height = 0;
    int bitDepth = 0, colourType = -1, compression = -1, filter = -1, interlace = -1;
    std::string raw;          // inflated IDAT data: filter byte + samples per row
    std::string iendBytes;    // the last 12 bytes of the file
};

PngLayout ReadPngLayout(const std::string& bytes);
