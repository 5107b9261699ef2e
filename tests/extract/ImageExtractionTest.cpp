/*
 * Finds the image objects of a PDF and extracts them as PNG files, then compares the results with
 * what went into the document. A two-page PDF is built in memory, written to a temporary folder
 * and opened in a session, and the tests ask for its objects by number. Expected pixels come from
 * the samples in the PDF's own bytes or from colours chosen here. Extract reads the written PNG
 * both as raw chunks and through Qt, so file layout and pixels are checked apart.
 */
#include "extract/CPDFMgmtcls.h"
#include "tests/extract/PngReader.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"

#include <cerrno>

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

#include <cstdlib>

using fixture::ImageKind;
using fixture::ImageSpec;
using fixture::PdfSpec;

namespace {

// One flat colour keeps the JPEG loss small, so a test can compare any pixel with a narrow
// tolerance.
std::string JpegBytes(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG", 95))
        throw std::runtime_error("cannot make JPEG bytes");
    return bytes.toStdString();
}

// The dictionary entries and data are handed over as given, which lets a test pair a dictionary
// with data that does not fit it.
ImageSpec RawImage(const std::string& dictionary, const std::string& data)
{
    ImageSpec image;
    image.kind = ImageKind::Raw;
    image.rawDictionary = dictionary;
    image.rawData = data;
    return image;
}

// The length is taken from the data, so the two cannot disagree: four sample bytes give /Length 4.
std::string StreamObject(const std::string& dictionary, const std::string& data)
{
    return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>stream\n" + data + "\nendstream";
}

// Every kind of image object the extraction meets, and objects that only
// look like one.
struct ImageDocument {
    fixture::PdfFile file;
    // These are object numbers in the built file, not positions in the lists of the spec.
    int gray, cmyk, mask, rgb, jpeg, huge, brokenJpx;
    int indirectSubtype, lowerCase, stringSubtype, array;

    ImageDocument()
    {
        PdfSpec spec;
        spec.pages = 2;
        spec.images = {fixture::Image(ImageKind::Gray, 6, 4), fixture::Image(ImageKind::Cmyk, 4, 4),
                       fixture::Image(ImageKind::Mask, 9, 3), fixture::Image(ImageKind::Rgb, 5, 5, true),
                       RawImage("/Width 16 /Height 8 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
                                JpegBytes(16, 8, QColor(200, 40, 90))),
                       RawImage("/Width 100000 /Height 100000 /ColorSpace /DeviceGray /BitsPerComponent 8", "x"),
                       RawImage("/Width 4 /Height 4 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /JPXDecode",
                                "this is no JPEG 2000 codestream")};
        // Extras are numbered after everything else: learn the numbers first.
        spec.extraObjects.assign(5, "null");
        // The name object's number is needed before the stream that refers to it can be written.
        // Five placeholders match the five real objects below, so both builds number alike; an
        // object added there needs one more here.
        const int name = fixture::BuildPdf(spec).extras[0];
        const std::string grey2x2 = "/Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8";
        spec.extraObjects = {
            "/Image",
            StreamObject("/Type /XObject /Subtype " + std::to_string(name) + " 0 R " + grey2x2, "\x10\x20\x30\x40"),
            StreamObject("/Type /XObject /Subtype /image " + grey2x2, "\x10\x20\x30\x40"),
            "<< /Type /XObject /Subtype (Image) >>",
            "[/Subtype /Image]",
        };
        file = fixture::BuildPdf(spec);
        // These positions follow the order of spec.images above, and the extras that of
        // spec.extraObjects, so reordering either list means changing the indices. extras[0] is
        // the bare name that only the indirect subtype points at.
        gray = file.images[0];
        cmyk = file.images[1];
        mask = file.images[2];
        rgb = file.images[3];
        jpeg = file.images[4];
        huge = file.images[5];
        brokenJpx = file.images[6];
        indirectSubtype = file.extras[1];
        lowerCase = file.extras[2];
        stringSubtype = file.extras[3];
        array = file.extras[4];
    }
};

// GoogleTest makes a new fixture for each test, so folder, document and session are not shared.
// Members are destroyed in reverse order, so the session goes before the folder holding its open
// file.
class ImageExtraction : public testing::Test {
protected:
    void SetUp() override
    {
        fixture::WriteFile(m_dir / "images.pdf", m_doc.file.bytes);
        m_session.SetLibraryMessages(false);
        ASSERT_TRUE(m_session.OpenDocument(m_dir / "images.pdf"));
    }

    // Each call replaces m_lastPng, so a test must look at the layout before it extracts the next
    // image.
    QImage Extract(int number)
    {
        const auto path = m_dir / ("img-" + std::to_string(number) + ".png");
        EXPECT_TRUE(m_session.ExtractImage(number, path));
        m_lastPng = ReadPngLayout(fixture::ReadFile(path));
        return QImage(QString::fromStdString(path.string()), "PNG");
    }

    fixture::TempDir m_dir;
    ImageDocument m_doc;
    CPDFMgmtcls m_session;
    PngLayout m_lastPng;
};

}  // namespace

TEST_F(ImageExtraction, FindsImagesBySubtypeName)
{
    std::vector<int> found;
    for (int n = 0; n < m_session.GetObjectCount(); ++n)
        if (m_session.IsImageObject(n))
            found.push_back(n);
    // The scan runs upwards and the vectors are compared in order, so the images must be numbered
    // ascending with the extras after them. The two undecodable images are expected too: their
    // dictionaries make them images, whatever their data.
    std::vector<int> expected = m_doc.file.images;
    expected.push_back(m_doc.indirectSubtype);
    EXPECT_EQ(found, expected);

    // A plain no leaves the error count at zero, while a number past the last object is an error.
    // That is how a caller tells the two apart.
    EXPECT_FALSE(m_session.IsImageObject(m_doc.lowerCase));
    EXPECT_EQ(m_session.m_nError, 0);
    EXPECT_FALSE(m_session.IsImageObject(m_session.GetObjectCount() + 3));
    EXPECT_GT(m_session.m_nError, 0);
    EXPECT_FALSE(m_session.IsImageObject(-1));
}

TEST_F(ImageExtraction, WritesEveryColourSpaceAsRgbWithAlpha)
{
    struct Case {
        const char* name;
        int number;
        int w, h;
    };
    const Case cases[] = {{"DeviceGray", m_doc.gray, 6, 4},      {"DeviceCMYK", m_doc.cmyk, 4, 4},
                          {"DeviceRGB", m_doc.rgb, 5, 5},        {"DCT (JPEG)", m_doc.jpeg, 16, 8},
                          {"indirect Subtype", m_doc.indirectSubtype, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = Extract(c.number);
        // PNG colour type 6 is RGB with alpha, expected even for the grey and CMYK sources.
        EXPECT_EQ(m_lastPng.colourType, 6);
        ASSERT_EQ(image.size(), QSize(c.w, c.h));
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                ASSERT_EQ(qAlpha(image.pixel(x, y)), 255);
    }

    // Colours survive: grey stays grey, JPEG colour is close, RGB exact.
    const QImage gray = Extract(m_doc.gray);
    // The search starts at the object's own offset, and 7 skips the word "stream" and one line
    // break. The 24 bytes are the 6 x 4 samples, one byte each, so pixel (2, 1) is sample 1 * 6 +
    // 2 = 8.
    const std::string graySamples = m_doc.file.bytes.substr(m_doc.file.bytes.find("stream", m_doc.file.offsets.at(m_doc.gray)) + 7, 24);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            const QRgb pixel = gray.pixel(x, y);
            const int sample = static_cast<unsigned char>(graySamples[y * 6 + x]);
            EXPECT_EQ(qRed(pixel), qGreen(pixel));
            EXPECT_EQ(qGreen(pixel), qBlue(pixel));
            EXPECT_NEAR(qRed(pixel), sample, 2);
        }
    // The pixel lies in the middle of the 16 x 8 image, and the tolerance of 8 allows for the JPEG
    // loss.
    const QRgb jpeg = Extract(m_doc.jpeg).pixel(8, 4);
    EXPECT_NEAR(qRed(jpeg), 200, 8);
    EXPECT_NEAR(qGreen(jpeg), 40, 8);
    EXPECT_NEAR(qBlue(jpeg), 90, 8);
    const QImage indirect = Extract(m_doc.indirectSubtype);
    // Pixel (1, 1) of a 2 x 2 image is the fourth sample, 0x40.
    EXPECT_EQ(qRed(indirect.pixel(1, 1)), 0x40);
}

TEST_F(ImageExtraction, ImageMaskIsOneGreyChannelOfItsCoverage)
{
    const QImage mask = Extract(m_doc.mask);
    // Colour type 0 is greyscale without alpha.
    EXPECT_EQ(m_lastPng.colourType, 0);
    ASSERT_EQ(mask.size(), QSize(9, 3));
    // Rows alternate 0x55 / 0xAA; a 0 bit paints the mask (full coverage).
    const size_t dataAt = m_doc.file.bytes.find("stream", m_doc.file.offsets.at(m_doc.mask)) + 7;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 9; ++x) {
            // Nine one-bit pixels take two bytes a row, highest bit first. In a 0x55 row x = 0
            // reads bit 7, a 0, so it is painted and 255; x = 1 reads a 1 and gives 0; x = 8 moves
            // on to bit 7 of the second byte.
            const int byte = static_cast<unsigned char>(m_doc.file.bytes[dataAt + y * 2 + x / 8]);
            const bool painted = ((byte >> (7 - x % 8)) & 1) == 0;
            EXPECT_EQ(qGray(mask.pixel(x, y)), painted ? 255 : 0) << x << "," << y;
        }
}

// One image claims 100000 x 100000 pixels with a single byte of data, the other has no JPEG 2000
// data behind its filter. Failure must leave no file behind, not even a partial one.
TEST_F(ImageExtraction, UndecodableImagesWriteNothing)
{
    for (int number : {m_doc.huge, m_doc.brokenJpx}) {
        SCOPED_TRACE(number);
        const auto path = m_dir / "nothing.png";
        EXPECT_FALSE(m_session.ExtractImage(number, path));
        EXPECT_GT(m_session.m_nError, 0);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

TEST_F(ImageExtraction, ReportsTheFormedNameOnStandardOutput)
{
    testing::internal::CaptureStdout();
    EXPECT_TRUE(m_session.ExtractImage(m_doc.rgb, m_dir / "any-name.png"));
    char expected[64];
    // The printed name is formed from the object number, padded to four digits (7 gives
    // img-0007.png), and not from the path passed in.
    std::snprintf(expected, sizeof expected, "extracting image img-%04d.png\n", m_doc.rgb);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
    EXPECT_TRUE(std::filesystem::exists(m_dir / "any-name.png"));
}

// A file that cannot be written fails the image, with the system's reason.
TEST_F(ImageExtraction, FileThatCannotBeCreatedFailsWithTheSystemsReason)
{
    EXPECT_FALSE(m_session.ExtractImage(m_doc.rgb, m_dir / "no-such-folder" / "x.png"));
    EXPECT_EQ(m_session.WriteError(), ENOENT);
    EXPECT_FALSE(m_session.FailedForMemory());
    EXPECT_FALSE(std::filesystem::exists(m_dir / "no-such-folder"));
    // A later success clears the stored write error, so the session stays usable after a failure.
    EXPECT_TRUE(m_session.ExtractImage(m_doc.rgb, m_dir / "x.png"));
    EXPECT_EQ(m_session.WriteError(), 0);
}
