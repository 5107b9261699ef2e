#pragma once
// The size an image's coded data declares for itself, read from its header
// before any decoder sees it: a dictionary may say 8 x 8 over a JPEG 2000
// codestream of 60000 x 60000, a JBIG2 region or a JPEG frame of as much, and
// the decoders allocate for what the data says.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace extract {

struct CodedImageSize {
    int64_t width = 0;
    int64_t height = 0;
    int components = 0;
    // Bytes a sample that the decoder keeps for the whole image outside the
    // library's allowance (0 where it keeps rows only or draws on the
    // allowance).
    int64_t decoderBytesPerSample = 0;

    // width x height, no more than the largest int64_t (both sides may be
    // 2^32 - 1 in a JBIG2 or JPEG 2000 header).
    int64_t Pixels() const;
};

// The coded bytes, read in order; a reader stops at their end.
class ByteSource {
public:
    // Up to `size` bytes; fewer only at the end.
    virtual size_t Read(unsigned char* to, size_t size) = 0;
    // False when the data ends first.
    virtual bool Skip(uint64_t size);

protected:
    // Not virtual: a source is never owned through this type, and a trivial
    // destructor may be skipped by the PDF library's error jumps.
    ~ByteSource() = default;
};

class MemorySource final : public ByteSource {
public:
    MemorySource(const unsigned char* data, size_t size) : m_data(data), m_size(size) {}
    size_t Read(unsigned char* to, size_t size) override;
    bool Skip(uint64_t size) override;

private:
    const unsigned char* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// The JPEG 2000 size (SIZ) within the first 64 KB of a codestream or a JP2
// file; nothing when no whole SIZ segment is there.
std::optional<CodedImageSize> Jpeg2000Size(ByteSource& data);

// The JPEG frame (SOF) size; nothing when the data holds no frame header
// (the decoder then fails before it allocates).
std::optional<CodedImageSize> JpegSize(ByteSource& data);

// The largest bitmap an embedded JBIG2 stream (or its globals) asks the
// decoder for: a page, a region, a halftone grid or a pattern dictionary's
// collective bitmap. A striped page of unknown height counts as high as its
// regions reach. Nothing when no segment claims a bitmap.
std::optional<CodedImageSize> Jbig2Size(ByteSource& data);

}  // namespace extract
