/*
 * Takes a PNG apart without an image library, so tests can check its chunks, checksums and header
 * fields as written. A bad signature or checksum is only recorded, while truncated chunks or
 * broken zlib data throw.
 */
#include "tests/extract/PngReader.h"

#include <zlib.h>

#include <stdexcept>

namespace {

// The uint8_t casts keep bytes from 0x80 up from being sign-extended into the higher bits.
uint32_t BigEndian(const std::string& bytes, size_t at)
{
    if (at + 4 > bytes.size())
        throw std::runtime_error("png: truncated");
    return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
           (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
}

std::string Inflate(const std::string& data)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        throw std::runtime_error("png: inflateInit");
    std::string out;
    char buffer[65536];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    int result = Z_OK;
    // Z_OK means there is more to do. Data that stops early ends the loop with another code than
    // Z_STREAM_END, and the stream is freed before that throws.
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
    }
    inflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("png: bad zlib data");
    return out;
}

}  // namespace

PngLayout ReadPngLayout(const std::string& bytes)
{
    PngLayout png;
    png.signatureOk = bytes.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) == 0;
    std::string idat;
    for (size_t at = 8; at < bytes.size();) {
        const uint32_t length = BigEndian(bytes, at);
        // Length, type and checksum take 4 bytes each, hence 12 beyond the data; an empty chunk
        // still advances by 12.
        if (at + 12 + length > bytes.size())
            throw std::runtime_error("png: chunk past the end");
        PngChunk chunk;
        chunk.type = bytes.substr(at + 4, 4);
        chunk.data = bytes.substr(at + 8, length);
        chunk.crc = BigEndian(bytes, at + 8 + length);
        // The checksum covers type and data but not the length field.
        const std::string covered = bytes.substr(at + 4, 4 + length);
        chunk.crcMatches = crc32(0, reinterpret_cast<const Bytef*>(covered.data()), covered.size()) == chunk.crc;
        if (chunk.type == "IDAT")
            idat += chunk.data;
        png.chunks.push_back(chunk);
        at += 12 + length;
    }
    if (!png.chunks.empty() && png.chunks[0].type == "IHDR" && png.chunks[0].data.size() == 13) {
        const std::string& h = png.chunks[0].data;
        png.width = BigEndian(h, 0);
        png.height = BigEndian(h, 4);
        png.bitDepth = uint8_t(h[8]);
        png.colourType = uint8_t(h[9]);
        png.compression = uint8_t(h[10]);
        png.filter = uint8_t(h[11]);
        png.interlace = uint8_t(h[12]);
    }
    // The IDAT chunks form one zlib stream, so they are joined before inflating. The result still
    // has the filter byte before each row.
    png.raw = Inflate(idat);
    png.iendBytes = bytes.size() >= 12 ? bytes.substr(bytes.size() - 12) : std::string();
    return png;
}
