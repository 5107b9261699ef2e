#include "extract/CodedImageSize.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace extract {
namespace {

uint32_t BigEndian(const unsigned char* p, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

bool ReadExactly(ByteSource& data, unsigned char* to, size_t size)
{
    return data.Read(to, size) == size;
}

// Where a JPEG 2000 codestream declares its size: it opens the data, or a
// JP2 file's first boxes.
constexpr size_t kJpeg2000HeaderBytes = 64 * 1024;
// The JPEG 2000 decoder keeps four bytes a sample for the whole image.
constexpr int64_t kJpeg2000BytesPerSample = 4;
// A JPEG decoder keeps every coefficient (two bytes a sample) of a
// progressive image until its last scan.
constexpr int64_t kProgressiveJpegBytesPerSample = 2;

}  // namespace

int64_t CodedImageSize::Pixels() const
{
    if (width <= 0 || height <= 0)
        return 0;
    return height > INT64_MAX / width ? INT64_MAX : width * height;
}

bool ByteSource::Skip(uint64_t size)
{
    unsigned char scrap[4096];
    while (size > 0) {
        const size_t step = static_cast<size_t>(std::min<uint64_t>(size, sizeof scrap));
        if (Read(scrap, step) != step)
            return false;
        size -= step;
    }
    return true;
}

size_t MemorySource::Read(unsigned char* to, size_t size)
{
    const size_t count = std::min(size, m_size - m_at);
    std::memcpy(to, m_data + m_at, count);
    m_at += count;
    return count;
}

bool MemorySource::Skip(uint64_t size)
{
    if (size > m_size - m_at) {
        m_at = m_size;
        return false;
    }
    m_at += static_cast<size_t>(size);
    return true;
}

std::optional<CodedImageSize> Jpeg2000Size(ByteSource& source)
{
    std::vector<unsigned char> header(kJpeg2000HeaderBytes);
    const size_t size = source.Read(header.data(), header.size());
    const unsigned char* data = header.data();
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
        found.decoderBytesPerSample = kJpeg2000BytesPerSample;
        return found;
    }
    return std::nullopt;
}

std::optional<CodedImageSize> JpegSize(ByteSource& data)
{
    unsigned char marker[2];
    if (!ReadExactly(data, marker, 2) || marker[0] != 0xFF || marker[1] != 0xD8)
        return std::nullopt;
    for (;;) {
        // A marker: 0xFF (any number of them as fill), then its code.
        unsigned char byte = 0;
        if (!ReadExactly(data, &byte, 1))
            return std::nullopt;
        if (byte != 0xFF)
            continue;
        do {
            if (!ReadExactly(data, &byte, 1))
                return std::nullopt;
        } while (byte == 0xFF);
        const unsigned char code = byte;
        // Markers without a length: stuffed zero, TEM, RSTn, SOI.
        if (code == 0x00 || code == 0x01 || (code >= 0xD0 && code <= 0xD8))
            continue;
        // The end, or a scan before any frame (which the decoder refuses):
        // no frame to come that it would read.
        if (code == 0xD9 || code == 0xDA)
            return std::nullopt;
        unsigned char length[2];
        if (!ReadExactly(data, length, 2))
            return std::nullopt;
        const uint32_t bytes = BigEndian(length, 2);
        if (bytes < 2)
            return std::nullopt;
        // SOF0..SOF15 but DHT (C4), JPG (C8) and DAC (CC).
        const bool frame = code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
        if (!frame) {
            if (!data.Skip(bytes - 2))
                return std::nullopt;
            continue;
        }
        // P, Y, X, Nf.
        unsigned char sof[6];
        if (bytes < 2 + sizeof sof || !ReadExactly(data, sof, sizeof sof))
            return std::nullopt;
        CodedImageSize found;
        found.height = BigEndian(sof + 1, 2);
        found.width = BigEndian(sof + 3, 2);
        found.components = sof[5];
        const bool progressive = code == 0xC2 || code == 0xC6 || code == 0xCA || code == 0xCE;
        found.decoderBytesPerSample = progressive ? kProgressiveJpegBytesPerSample : 0;
        return found;
    }
}

namespace {

// Segment types (the JBIG2 standard, 7.3) whose data asks for a bitmap.
bool IsRegion(int type)
{
    switch (type) {
    case 4: case 6: case 7:                  // text regions
    case 20: case 22: case 23:               // halftone regions
    case 36: case 38: case 39:               // generic regions
    case 40: case 42: case 43:               // generic refinement regions
        return true;
    default:
        return false;
    }
}
constexpr int kPatternDictionary = 16;
constexpr int kPageInformation = 48;
constexpr int kImmediateGenericRegion = 38;
constexpr uint32_t kUnknownLength = 0xFFFFFFFF;
// Region information, then a halftone region's flags and grid width and
// height: the most any claim needs.
constexpr size_t kClaimBytes = 17 + 1 + 8;

bool IsGenericRegion(int type)
{
    return type == 36 || type == 38 || type == 39;
}

struct Jbig2Claims {
    std::optional<CodedImageSize> largest;
    uint32_t pageWidth = 0;
    uint32_t pageHeight = 0;
    bool pageOfUnknownHeight = false;

    void Claim(int64_t width, int64_t height)
    {
        CodedImageSize claim;
        claim.width = width;
        claim.height = height;
        claim.components = 1;
        if (!largest || claim.Pixels() > largest->Pixels())
            largest = claim;
    }

    void Read(int type, const unsigned char* data, size_t size)
    {
        if (type == kPageInformation && size >= 8) {
            pageWidth = BigEndian(data, 4);
            pageHeight = BigEndian(data + 4, 4);
            pageOfUnknownHeight = pageHeight == 0xFFFFFFFF;
            if (!pageOfUnknownHeight)
                Claim(pageWidth, pageHeight);
        } else if (type == kPatternDictionary && size >= 7) {
            // HDPW, HDPH, GRAYMAX: one bitmap of GRAYMAX + 1 patterns side by side.
            Claim((int64_t{BigEndian(data + 3, 4)} + 1) * data[1], data[2]);
        } else if (IsRegion(type) && size >= 17) {
            const uint32_t width = BigEndian(data, 4);
            const uint32_t height = BigEndian(data + 4, 4);
            const uint32_t y = BigEndian(data + 12, 4);
            // The decoder cuts a generic region at the foot of a page of
            // known height.
            const bool cut = IsGenericRegion(type) && !pageOfUnknownHeight;
            Claim(width, cut ? std::min<int64_t>(height, y < pageHeight ? pageHeight - y : 0) : height);
            // Such a page grows to hold each region placed on it.
            if (pageOfUnknownHeight)
                Claim(pageWidth, int64_t{y} + height);
            // A halftone region also decodes its grid of gray values.
            if ((type == 20 || type == 22 || type == 23) && size >= 26)
                Claim(BigEndian(data + 18, 4), BigEndian(data + 22, 4));
        }
    }
};

// Past an immediate generic region of unknown length to the segment after it,
// as the decoder finds it: after the region's 18 header bytes, the marker
// that ends its coded data (00 00 with MMR, FF AC otherwise), then a
// four-byte row count. `flags` is the region's flags byte.
bool SkipUnknownLength(ByteSource& data, unsigned char flags)
{
    const bool mmr = (flags & 1) != 0;
    const unsigned char first = mmr ? 0x00 : 0xFF;
    const unsigned char second = mmr ? 0x00 : 0xAC;
    bool afterFirst = false;
    for (;;) {
        unsigned char byte = 0;
        if (!ReadExactly(data, &byte, 1))
            return false;
        if (afterFirst && byte == second)
            return data.Skip(4);
        afterFirst = byte == first;
    }
}

}  // namespace

std::optional<CodedImageSize> Jbig2Size(ByteSource& data)
{
    Jbig2Claims claims;
    for (;;) {
        // Number, flags, then the referred-to segment count and retention
        // flags, read as the decoder reads them.
        unsigned char header[9];
        if (!ReadExactly(data, header, 6))
            break;
        const uint32_t number = BigEndian(header, 4);
        const int type = header[4] & 63;
        uint64_t referred = header[5] >> 5;
        if ((header[5] & 0xE0) == 0xE0) {
            if (!ReadExactly(data, header + 6, 3))
                break;
            referred = BigEndian(header + 5, 4) & 0x1FFFFFFF;
            if (!data.Skip((referred + 1) / 8))
                break;
        }
        const uint64_t referenceBytes = number <= 256 ? 1 : number <= 65536 ? 2 : 4;
        const uint64_t pageBytes = (header[4] & 0x40) ? 4 : 1;
        unsigned char length[4];
        if (!data.Skip(referred * referenceBytes + pageBytes) || !ReadExactly(data, length, 4))
            break;
        const uint32_t size = BigEndian(length, 4);

        unsigned char claim[kClaimBytes];
        if (size == kUnknownLength) {
            // Only an immediate generic region says where it ends; any other
            // segment runs to the end of the data.
            constexpr size_t kGenericRegionHeader = 18;
            const size_t claimed = data.Read(claim, kGenericRegionHeader);
            claims.Read(type, claim, claimed);
            if (type != kImmediateGenericRegion || claimed < kGenericRegionHeader ||
                !SkipUnknownLength(data, claim[kGenericRegionHeader - 1]))
                break;
            continue;
        }
        const size_t claimed = data.Read(claim, std::min<size_t>(size, sizeof claim));
        // The decoder reads a segment only once all of its data is there.
        if (claimed < std::min<size_t>(size, sizeof claim) || !data.Skip(size - claimed))
            break;
        claims.Read(type, claim, claimed);
    }
    return claims.largest;
}

}  // namespace extract
