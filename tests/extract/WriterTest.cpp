/*
 * Checks write_png and write_pam on pixmaps made in memory: exact bytes for small images, a round
 * trip through QImage for random ones, and the behaviour on refusal or a failed write. Each pixmap
 * is made and written with the same context, and RecordingContext keeps the library's error
 * messages for the tests to inspect. PngReader shows how a file is laid out, while QImage confirms
 * that an independent decoder gets the same pixels. The failure tests replace the allocator or
 * limit the file size, and then require that no file is left.
 */
#include "extract/CPDFMgmtcls.h"
#include "tests/extract/LibraryContext.h"
#include "tests/extract/PngReader.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"

#include <QImage>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <random>

using namespace std::string_literals;

namespace {

using Bytes = std::vector<unsigned char>;

// Built from a range, so zero bytes inside the data are kept.
std::string Text(const Bytes& bytes)
{
    return {bytes.begin(), bytes.end()};
}

// Grey value or RGBA of pixel (x, y) of a written pixmap as QImage reads it.
Bytes DecodedPixel(const QImage& image, int x, int y, int components)
{
    const QRgb pixel = image.pixel(x, y);
    switch (components) {
    // With red, green and blue equal, qGray returns that same value, so grey samples compare
    // exactly.
    case 1: return {static_cast<unsigned char>(qGray(pixel))};
    case 2: return {static_cast<unsigned char>(qGray(pixel)), static_cast<unsigned char>(qAlpha(pixel))};
    case 3: return {static_cast<unsigned char>(qRed(pixel)), static_cast<unsigned char>(qGreen(pixel)),
                    static_cast<unsigned char>(qBlue(pixel))};
    default: return {static_cast<unsigned char>(qRed(pixel)), static_cast<unsigned char>(qGreen(pixel)),
                     static_cast<unsigned char>(qBlue(pixel)), static_cast<unsigned char>(qAlpha(pixel))};
    }
}

// Checks that an independent reader sees exactly the written components of
// every source pixel.
void ExpectDecodesTo(const std::filesystem::path& png, fz_pixmap* pixmap, int written)
{
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(png.string()), "PNG"));
    ASSERT_EQ(image.width(), pixmap->w);
    ASSERT_EQ(image.height(), pixmap->h);
    for (int y = 0; y < pixmap->h; ++y)
        for (int x = 0; x < pixmap->w; ++x) {
            // Steps by the pixmap's full component count but compares only the written ones. With
            // n = 4 and 3 written, pixel 1 starts at byte 4 and bytes 4 to 6 are compared, leaving
            // out the alpha at the end.
            const unsigned char* source = pixmap->samples + y * pixmap->stride + x * pixmap->n;
            const Bytes expected(source, source + written);
            ASSERT_EQ(DecodedPixel(image, x, y, written), expected) << "pixel " << x << "," << y;
        }
}

}  // namespace

// The byte layouts the preview and the save run rely on.
TEST(ImageWriters, ByteLayouts)
{
    enum class Format { Png, Pam };
    struct Case {
        const char* name;
        Format format;
        PixelKind kind;
        int w, h;
        Bytes samples;
        bool saveAlpha;
        int colourType;   // PNG
        Bytes raw;        // PNG: inflated image data
        std::string pam;  // PAM: the whole file
    };
    // Raw rows start with filter byte 1 (Sub), then hold each sample minus the same component one
    // pixel to the left, modulo 256. In the two-pixel case 15 - 10 = 5, 20 - 20 = 0, 25 - 30 = -5,
    // stored as 0xFB, and 255 - 255 = 0. With alpha left out, the left neighbour is still the
    // previous pixel's colour: 5 - 10 gives 251. The PAM mask needs the s suffix because its data
    // contains a zero byte, where a plain literal would end.
    const Case cases[] = {
        {"1x1 RGBA, alpha saved", Format::Png, PixelKind::RgbAlpha, 1, 1, {200, 100, 50, 128}, true, 6,
         {1, 200, 100, 50, 128}, {}},
        {"1x1 RGBA, alpha left out", Format::Png, PixelKind::RgbAlpha, 1, 1, {200, 100, 50, 128}, false, 2,
         {1, 200, 100, 50}, {}},
        {"mask, alpha saved", Format::Png, PixelKind::Mask, 2, 1, {0, 255}, true, 0, {1, 0, 255}, {}},
        {"mask, alpha left out", Format::Png, PixelKind::Mask, 2, 1, {0, 255}, false, 0, {1, 0, 255}, {}},
        {"grey with alpha", Format::Png, PixelKind::GreyAlpha, 1, 2, {7, 8, 9, 10}, true, 4, {1, 7, 8, 1, 9, 10}, {}},
        {"grey, alpha left out", Format::Png, PixelKind::GreyAlpha, 1, 1, {7, 8}, false, 0, {1, 7}, {}},
        {"two RGBA pixels, Sub filter", Format::Png, PixelKind::RgbAlpha, 2, 1, {10, 20, 30, 255, 15, 20, 25, 255}, true,
         6, {0x01, 0x0A, 0x14, 0x1E, 0xFF, 0x05, 0x00, 0xFB, 0x00}, {}},
        {"Sub filter skips the left-out alpha", Format::Png, PixelKind::RgbAlpha, 2, 2,
         {10, 20, 30, 1, 5, 25, 35, 2, 0, 0, 0, 0, 1, 1, 1, 1}, false, 2,
         {1, 10, 20, 30, 251, 5, 5, 1, 0, 0, 0, 1, 1, 1}, {}},
        {"PAM RGBA without alpha", Format::Pam, PixelKind::RgbAlpha, 2, 1, {1, 2, 3, 4, 5, 6, 7, 8}, false, 0, {},
         "P7\nWIDTH 2\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\n# COLORSPACE DeviceRGB\nTUPLTYPE RGB\nENDHDR\n"
         "\x01\x02\x03\x05\x06\x07"},
        {"PAM RGBA with alpha", Format::Pam, PixelKind::RgbAlpha, 1, 1, {1, 2, 3, 4}, true, 0, {},
         "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\n# COLORSPACE DeviceRGB\nTUPLTYPE RGB_ALPHA\nENDHDR\n"
         "\x01\x02\x03\x04"},
        {"PAM five components without alpha", Format::Pam, PixelKind::CmykAlpha, 1, 1, {1, 2, 3, 4, 5}, false, 0, {},
         "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\n# COLORSPACE DeviceCMYK\nENDHDR\n\x01\x02\x03\x04"},
        {"PAM grey with alpha", Format::Pam, PixelKind::GreyAlpha, 1, 1, {9, 10}, true, 0, {},
         "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 2\nMAXVAL 255\n# COLORSPACE DeviceGray\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n"
         "\x09\x0a"},
        {"PAM mask", Format::Pam, PixelKind::Mask, 3, 1, {0, 128, 255}, false, 0, {},
         "P7\nWIDTH 3\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nTUPLTYPE GRAYSCALE\nENDHDR\n\x00\x80\xff"s},
        {"PAM RGB without alpha channel", Format::Pam, PixelKind::Rgb, 1, 1, {1, 2, 3}, true, 0, {},
         "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\n# COLORSPACE DeviceRGB\nENDHDR\n\x01\x02\x03"},
    };

    RecordingContext context;
    fixture::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PixmapHolder pixmap{context.get(), MakePixmap(context.get(), c.kind, c.w, c.h, c.samples)};
        const auto path = dir / "out";
        // PAM is not compressed, so the whole file can be compared and the PNG checks are skipped.
        if (c.format == Format::Pam) {
            ASSERT_EQ(CPDFMgmtcls::write_pam(context.get(), pixmap.pixmap, path, c.saveAlpha), 0);
            EXPECT_EQ(fixture::ReadFile(path), c.pam);
            continue;
        }
        ASSERT_EQ(CPDFMgmtcls::write_png(context.get(), pixmap.pixmap, path, c.saveAlpha), 0);
        const PngLayout png = ReadPngLayout(fixture::ReadFile(path));
        EXPECT_TRUE(png.signatureOk);
        // Exactly three chunks means that the image data sits in a single IDAT.
        ASSERT_EQ(png.chunks.size(), 3u);
        EXPECT_EQ(png.chunks[0].type, "IHDR");
        EXPECT_EQ(png.chunks[1].type, "IDAT");
        EXPECT_EQ(png.chunks[2].type, "IEND");
        for (const PngChunk& chunk : png.chunks)
            EXPECT_TRUE(chunk.crcMatches) << chunk.type;
        EXPECT_EQ(png.width, static_cast<uint32_t>(c.w));
        EXPECT_EQ(png.height, static_cast<uint32_t>(c.h));
        EXPECT_EQ(png.bitDepth, 8);
        EXPECT_EQ(png.colourType, c.colourType);
        // The reader starts these fields at -1, so a header that was never parsed gives -3 and not
        // 0.
        EXPECT_EQ(png.compression + png.filter + png.interlace, 0);
        EXPECT_EQ(png.raw, Text(c.raw));
        // The length is given because the chunk starts with four zero bytes; the last four are the
        // CRC.
        EXPECT_EQ(png.iendBytes, std::string("\0\0\0\0IEND\xAE\x42\x60\x82", 12));
        // A mask's only component is written even when alpha is to be left out; for the other
        // kinds used here the last component is alpha. RGBA without alpha therefore gives 4 - 1 =
        // 3.
        const int written = c.saveAlpha || c.kind == PixelKind::Mask ? pixmap.pixmap->n : pixmap.pixmap->n - 1;
        ExpectDecodesTo(path, pixmap.pixmap, written);
    }
}

// Sub filtering wraps modulo 256 and restarts on every row: random samples
// round-trip through an independent decoder.
TEST(ImageWriters, RandomImagesRoundTrip)
{
    RecordingContext context;
    fixture::TempDir dir;
    // The fixed seed gives the same samples on each run, so a failure can be repeated.
    std::mt19937 random(5);
    for (PixelKind kind : {PixelKind::Mask, PixelKind::GreyAlpha, PixelKind::RgbAlpha}) {
        for (bool saveAlpha : {true, false}) {
            const int w = 37, h = 23;
            // Components per pixel including alpha; must agree with what MakePixmap creates for
            // the kind, as the sample buffer is sized from it.
            const int n = kind == PixelKind::Mask ? 1 : kind == PixelKind::GreyAlpha ? 2 : 4;
            Bytes samples(static_cast<size_t>(w) * h * n);
            for (unsigned char& sample : samples)
                sample = static_cast<unsigned char>(random());
            PixmapHolder pixmap{context.get(), MakePixmap(context.get(), kind, w, h, samples)};
            const auto path = dir / "random.png";
            ASSERT_EQ(CPDFMgmtcls::write_png(context.get(), pixmap.pixmap, path, saveAlpha), 0);
            // The mask has n = 1 and keeps its one component whatever saveAlpha says.
            ExpectDecodesTo(path, pixmap.pixmap, saveAlpha || n == 1 ? n : n - 1);
        }
    }
}

namespace {

// An allocator that refuses anything larger than a few megabytes, to show
// how the writer behaves when its buffers cannot be had.
void* SmallMalloc(void*, size_t size)
{
    // The limit is 8 MiB, enough for the context's own small needs but not for the buffers of a
    // huge image.
    return size > (8u << 20) ? nullptr : std::malloc(size);
}
void* SmallRealloc(void*, void* old, size_t size)
{
    // Refusing without touching the old block leaves it valid, as callers of realloc expect on
    // failure.
    return size > (8u << 20) ? nullptr : std::realloc(old, size);
}
void SmallFree(void*, void* pointer)
{
    std::free(pointer);
}

// A pixmap that claims a size without owning the samples for it; the
// writers must refuse it before they read any.
fz_pixmap* HugePixmap(fz_context* ctx, int w, int h, unsigned char* samples)
{
    // One row is w * 4 bytes, three colours and alpha. The library uses the caller's buffer
    // without copying it, so the buffer must outlive the pixmap.
    return fz_new_pixmap_with_data(ctx, fz_device_rgb(ctx), w, h, nullptr, 1, w * 4, samples);
}

}  // namespace

TEST(ImageWriters, RefusalsLeaveNoFile)
{
    fixture::TempDir dir;
    const auto path = dir / "refused.png";
    // Stands in for the samples of the huge pixmaps, which need just a valid pointer as long as
    // nothing is read through it.
    unsigned char samples[16] = {};

    {
        RecordingContext context;
        // Three components without alpha are refused by write_png, and so are the five of CMYK
        // with alpha below; write_pam accepts both.
        PixmapHolder rgb{context.get(), MakePixmap(context.get(), PixelKind::Rgb, 1, 1, {1, 2, 3})};
        EXPECT_NE(CPDFMgmtcls::write_png(context.get(), rgb.pixmap, path, true), 0);
        ASSERT_FALSE(context.errors().empty());
        // The message must name the function as well as the reason.
        EXPECT_NE(context.errors().back().find("CPDFMgmtcls::write_png"), std::string::npos);
        EXPECT_NE(context.errors().back().find("pixmap must be grayscale or rgb to write as png"), std::string::npos);
        PixmapHolder five{context.get(), MakePixmap(context.get(), PixelKind::CmykAlpha, 1, 1, {1, 2, 3, 4, 5})};
        EXPECT_NE(CPDFMgmtcls::write_png(context.get(), five.pixmap, path, true), 0);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    {
        SCOPED_TRACE("raw size beyond 32 bits");
        RecordingContext context;
        // Each row would need 40000 x 4 + 1 bytes, in total 6,400,040,000, which is above the
        // 32-bit maximum of 4,294,967,295.
        PixmapHolder huge{context.get(), HugePixmap(context.get(), 40000, 40000, samples)};
        EXPECT_NE(CPDFMgmtcls::write_png(context.get(), huge.pixmap, path, true), 0);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    {
        SCOPED_TRACE("buffers that cannot be allocated");
        // Declared before the context that uses it, so it is still there when the context is
        // destroyed.
        fz_alloc_context small{nullptr, SmallMalloc, SmallRealloc, SmallFree};
        RecordingContext context(&small);
        // 30000 rows of 120001 bytes make 3,600,030,000, which still fits into 32 bits. The
        // refusal therefore comes from the allocator and not from the size check.
        PixmapHolder large{context.get(), HugePixmap(context.get(), 30000, 30000, samples)};
        EXPECT_EQ(CPDFMgmtcls::write_png(context.get(), large.pixmap, path, true), FZ_ERROR_MEMORY);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    {
        SCOPED_TRACE("file that cannot be created");
        RecordingContext context;
        PixmapHolder pixmap{context.get(), MakePixmap(context.get(), PixelKind::RgbAlpha, 1, 1, {1, 2, 3, 4})};
        const auto missing = dir / "no-such-folder" / "x";
        // write_png reports a file it cannot create by -1 alone, without a library error, while
        // write_pam below records a message.
        EXPECT_EQ(CPDFMgmtcls::write_png(context.get(), pixmap.pixmap, missing, true), -1);
        EXPECT_TRUE(context.errors().empty());
        EXPECT_NE(CPDFMgmtcls::write_pam(context.get(), pixmap.pixmap, missing, true), 0);
        // Both calls share this context, so a count of one also confirms that write_png added
        // nothing.
        ASSERT_EQ(context.errors().size(), 1u);
        EXPECT_NE(context.errors()[0].find("CPDFMgmtcls::write_pam(): cannot open file '" + missing.string() +
                                           "': No such file or directory"),
                  std::string::npos);
    }
}

namespace {

// Files may grow to a few bytes only while it lives: writes beyond that fail
// as on a full disk.
class FileSizeLimit {
public:
    // The limit holds for the whole process: while the object lives, other regular files are cut
    // off at the same size, so keep its scope short.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // By default SIGXFSZ ends the process. It is ignored before the limit drops, so an
        // oversized write fails with EFBIG instead.
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        // Only the soft limit is lowered. Lowering the hard one could not be undone by an ordinary
        // user.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit is lifted before the old signal handling returns, so there is no moment when a
        // write could end the process.
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_signal);
    }

private:
    rlimit m_saved{};
    void (*m_signal)(int) = nullptr;
};

}  // namespace

// A full disk must not leave a short file that looks like a result.
TEST(ImageWriters, WriteErrorRemovesTheFile)
{
    RecordingContext context;
    // 64 bytes are 4 x 4 pixels of four components.
    PixmapHolder pixmap{context.get(), MakePixmap(context.get(), PixelKind::RgbAlpha, 4, 4, Bytes(64, 7))};
    fixture::TempDir dir;
    // Twenty bytes cannot hold a PNG's 8 byte signature and 25 byte IHDR chunk, nor the PAM
    // header, so both writers fail. Declared last, the limit is also lifted first, before the
    // folder is cleaned up.
    const FileSizeLimit limit(20);
    EXPECT_NE(CPDFMgmtcls::write_png(context.get(), pixmap.pixmap, dir / "a.png", true), 0);
    // Removing the short file must not disturb errno, or the reason for the failed write would be
    // lost.
    EXPECT_EQ(errno, EFBIG);   // the system's reason, for the run to name
    EXPECT_FALSE(std::filesystem::exists(dir / "a.png"));
    EXPECT_NE(CPDFMgmtcls::write_pam(context.get(), pixmap.pixmap, dir / "a.pam", true), 0);
    EXPECT_EQ(errno, EFBIG);
    EXPECT_FALSE(std::filesystem::exists(dir / "a.pam"));
}
