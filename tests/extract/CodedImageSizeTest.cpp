// Images whose own coded header claims more than their dictionary, refused
// before any decoder allocates for them.
#include "extract/CPDFMgmtcls.h"
#include "extract/CodedImageSize.h"
#include "tests/fixtures/HostileFixtures.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// 60000 squared is 3.6 billion samples, which does not fit a signed 32-bit integer, while each
// side alone looks harmless.
constexpr uint32_t kSide = 60000;
// Far below what the decoders take for the images below (0.9 GB for the
// JBIG2 region, 14.4 GB for the JPEG 2000 tiles).
constexpr long kPeakBoundKb = 384 * 1024;

// Runs `work` on a session of its own in a child process, so that the peak
// is its own; expects exit status 0 from it and a peak under the bound.
template <typename Work>
void ExpectInChildWithinBound(Work work)
{
    // The child gets a copy of the test's memory, so `work` can use the captured variables, but
    // its changes to them do not come back. Results return through the exit status and the files
    // it writes.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit and never returns into the test, so the checks that follow
    // run in the parent alone. An exit status keeps only 8 bits, so `work` must return values from
    // 0 to 255.
    if (child == 0) {
        CPDFMgmtcls session;
        session.SetLibraryMessages(false);
        ::_exit(work(session));
    }
    int status = 0;
    struct rusage usage {};
    // wait4 reports the resource use of this one child, whereas the figures for the test process
    // would include earlier tests. Linux gives ru_maxrss in kilobytes, the unit of the bound.
    ASSERT_EQ(::wait4(child, &status, 0, &usage), child);
    // A child killed by a signal, for instance for lack of memory, has no exit status to look at,
    // so this must hold first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_LT(usage.ru_maxrss, kPeakBoundKb);
}

}  // namespace

namespace {

using fixture::Jbig2PageInformation;
using fixture::Jbig2Segment;

// Builds the 17 bytes that open a JBIG2 region segment: width, height, x and y as four big-endian
// bytes each, then a flags byte of 0. x is fixed at 0; y matters for regions that are cut at, or
// extend, their page.
std::string RegionInformation(uint32_t width, uint32_t height, uint32_t y = 0)
{
    return fixture::BigEndian(width, 4) + fixture::BigEndian(height, 4) + fixture::BigEndian(0, 4) +
           fixture::BigEndian(y, 4) + '\0';
}

struct SizeCase {
    const char* name;
    std::string data;
    // Empty when the reader must find no size.
    std::optional<std::pair<int64_t, int64_t>> size;
};

// Wraps the bytes in a source that points into `data`, and turns the result into a pair that can
// be compared with the expected one.
std::optional<std::pair<int64_t, int64_t>> Read(std::optional<extract::CodedImageSize> (*reader)(extract::ByteSource&),
                                                const std::string& data)
{
    extract::MemorySource source(reinterpret_cast<const unsigned char*>(data.data()), data.size());
    const auto size = reader(source);
    if (!size)
        return std::nullopt;
    return std::make_pair(size->width, size->height);
}

}  // namespace

// Checks the three header readers on hand-built data, without decoding anything. Truncated,
// foreign or frameless data must give no size rather than a wrong one.
TEST(CodedImageSize, HeadersTellTheSizeTheDecoderAllocatesFor)
{
    const std::string jpx = fixture::Jpeg2000HeaderClaiming(kSide, 50000).rawData;
    const std::string jpeg = fixture::JpegFrameClaiming(40000, 30000).rawData;
    // The length 3002 counts its own two bytes and the 3000 that follow. The payload is all 0xFF,
    // the byte that starts a marker, so a reader that searched it instead of skipping by length
    // would go astray.
    const std::string app = std::string("\xFF\xE1", 2) + fixture::BigEndian(3002, 2) + std::string(3000, '\xFF');
    const std::string generic = RegionInformation(kSide, 7) + '\0' + std::string(8, '\x01');
    using Reader = std::optional<extract::CodedImageSize> (*)(extract::ByteSource&);
    // The JBIG2 sizes follow from the segments. A generic region at y 2 on a page 8 high keeps 8 -
    // 2 = 6 rows, while a text region keeps its full height. A page of unknown height grows to
    // 50000 + 10 = 50010. A pattern dictionary with highest index 99999 and cells of 16 x 16 needs
    // one bitmap (99999 + 1) * 16 = 1600000 wide. A region declaring 5000 bytes that are not there
    // is ignored, which leaves the page's 8 x 8.
    const struct {
        Reader reader;
        // With several bitmaps in one stream the one with the largest area is expected: 9000 x
        // 9000 beats 60000 x 7, although it is narrower. For sides of 2^32 - 2 that area exceeds a
        // signed 64-bit integer.
        SizeCase c;
    } cases[] = {
        {extract::Jpeg2000Size, {"JPEG 2000 SIZ", jpx, std::make_pair(int64_t{kSide}, int64_t{50000})}},
        {extract::Jpeg2000Size, {"JPEG 2000 cut inside SIZ", jpx.substr(0, 20), std::nullopt}},
        {extract::Jpeg2000Size, {"JPEG 2000 without SOC", jpx.substr(2), std::nullopt}},
        {extract::JpegSize, {"JPEG SOF2", jpeg, std::make_pair(int64_t{40000}, int64_t{30000})}},
        {extract::JpegSize, {"JPEG SOF after a 3 KB APP1 full of 0xFF", jpeg.substr(0, 2) + app + jpeg.substr(2),
                             std::make_pair(int64_t{40000}, int64_t{30000})}},
        {extract::JpegSize, {"JPEG without a frame", jpeg.substr(0, 2) + app + "\xFF\xD9", std::nullopt}},
        {extract::JpegSize, {"not JPEG", jpx, std::nullopt}},
        {extract::JpegSize, {"JPEG scan before its frame", jpeg.substr(0, 2) + jpeg.substr(jpeg.find("\xFF\xDA")),
                             std::nullopt}},
        {extract::Jbig2Size, {"JBIG2 page", Jbig2PageInformation(300, 200), std::make_pair(int64_t{300}, int64_t{200})}},
        {extract::Jbig2Size, {"JBIG2 region wider than its page", Jbig2PageInformation(8, 8) + Jbig2Segment(1, 38, generic),
                              std::make_pair(int64_t{kSide}, int64_t{7})}},
        {extract::Jbig2Size, {"JBIG2 generic region cut at the foot of its page",
                              Jbig2PageInformation(8, 8) + Jbig2Segment(1, 38, RegionInformation(kSide, kSide, 2) + '\0'),
                              std::make_pair(int64_t{kSide}, int64_t{6})}},
        {extract::Jbig2Size, {"JBIG2 text region higher than its page",
                              Jbig2PageInformation(8, 8) + Jbig2Segment(1, 6, RegionInformation(kSide, kSide) + std::string(4, '\0')),
                              std::make_pair(int64_t{kSide}, int64_t{kSide})}},
        {extract::Jbig2Size, {"JBIG2 region after an end-of-stripe and a symbol dictionary",
                              Jbig2PageInformation(8, 8) + Jbig2Segment(1, 50, fixture::BigEndian(8, 4)) + Jbig2Segment(2, 0, std::string(40, '\x02')) +
                                  Jbig2Segment(3, 42, generic), std::make_pair(int64_t{kSide}, int64_t{7})}},
        {extract::Jbig2Size, {"JBIG2 region after one of unknown length",
                              Jbig2PageInformation(8, 8) + Jbig2Segment(1, 38, generic + std::string("\x12\xFF\xAC", 3) + fixture::BigEndian(8, 4),
                                                   0xFFFFFFFF) +
                                  Jbig2Segment(2, 6, RegionInformation(9000, 9000) + std::string(4, '\0')),
                              std::make_pair(int64_t{9000}, int64_t{9000})}},
        {extract::Jbig2Size, {"JBIG2 striped page of unknown height grows with its regions",
                              Jbig2PageInformation(kSide, 0xFFFFFFFF) + Jbig2Segment(1, 38, RegionInformation(10, 10, 50000) + '\0'),
                              std::make_pair(int64_t{kSide}, int64_t{50010})}},
        {extract::Jbig2Size, {"JBIG2 pattern dictionary's collective bitmap",
                              Jbig2Segment(1, 16, std::string("\x00\x10\x10", 3) + fixture::BigEndian(99999, 4)),
                              std::make_pair(int64_t{1600000}, int64_t{16})}},
        {extract::Jbig2Size, {"JBIG2 halftone grid", Jbig2PageInformation(8, 8) + Jbig2Segment(1, 22, RegionInformation(8, 8) + '\0' +
                                                                             fixture::BigEndian(kSide, 4) + fixture::BigEndian(kSide, 4)),
                              std::make_pair(int64_t{kSide}, int64_t{kSide})}},
        {extract::Jbig2Size, {"JBIG2 region whose data is cut (never decoded)",
                              Jbig2PageInformation(8, 8) + Jbig2Segment(1, 38, generic, 5000), std::make_pair(int64_t{8}, int64_t{8})}},
        {extract::Jbig2Size, {"no JBIG2 segment", std::string(3, '\0'), std::nullopt}},
        {extract::Jbig2Size, {"JBIG2 page of 2^32 - 1 a side (no overflow)",
                              Jbig2PageInformation(0xFFFFFFFE, 0xFFFFFFFE) + Jbig2PageInformation(5, 5),
                              std::make_pair(int64_t{0xFFFFFFFE}, int64_t{0xFFFFFFFE})}},
    };
    for (const auto& [reader, c] : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Read(reader, c.data), c.size);
    }
}

// In a child process, so that its peak is its own: the image is refused as
// too large, the others come out, and the peak stays far below what the
// decoder would take for it (60000 x 60000 samples of 4 bytes: 14.4 GB).
TEST(CodedImageSize, Jpeg2000ClaimingMoreThanTheCapIsRefusedBeforeDecoding)
{
    fixture::TempDir dir;
    // Three images, of which the one at index 1 makes the claim; its neighbours show that a
    // refusal does not spoil the rest of the session.
    const fixture::PdfFile file =
        fixture::BuildPdf(fixture::DocumentWithImage(3, 1, fixture::Jpeg2000HeaderClaiming(kSide, kSide)));
    fixture::WriteFile(dir / "jpx.pdf", file.bytes);

    ExpectInChildWithinBound([&](CPDFMgmtcls& session) {
        // The status tells which step failed: 10 for opening, 20 + i for image i. The loop ends at
        // the first failure.
        int status = session.OpenDocument(dir / "jpx.pdf") ? 0 : 10;
        for (size_t i = 0; i < file.images.size() && status == 0; ++i) {
            const bool extracted = session.ExtractImage(file.images[i], dir / ("image" + std::to_string(i) + ".png"));
            // Images 0 and 2 must come out and image 1 must not. For image 1 the reason is asked
            // right after the failed call, before another extraction can replace it.
            if (extracted != (i != 1) || (i == 1 && !session.FailedForSize()))
                status = 20 + static_cast<int>(i);
        }
        return status;
    });
    EXPECT_FALSE(std::filesystem::exists(dir / "image1.png"));
}

namespace {

// Replaces each "@i" in `text` with the number given to extra object i.
std::string Numbered(std::string text, const std::vector<int>& extras)
{
    // The replaced text is two characters long, so the scheme holds for indexes 0 to 9. The search
    // ends because the inserted digits contain no "@".
    for (size_t i = 0; i < extras.size(); ++i)
        for (size_t at = text.find("@" + std::to_string(i)); at != std::string::npos; at = text.find("@" + std::to_string(i)))
            text.replace(at, 2, std::to_string(extras[i]));
    return text;
}

// Length counts the data alone, without the line breaks put around it.
std::string StreamObject(const std::string& dictionary, const std::string& data)
{
    return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>stream\n" + data + "\nendstream";
}

}  // namespace

// The image is reached only through a page's annotation, whose appearance
// is a form that draws it: the page is still drawn (without it), its text
// read, and the process's peak stays far below the region's (0.9 GB).
TEST(CodedImageSize, ImageInAnAnnotationsFormIsHeldBackWhenThePageIsDrawn)
{
    const fixture::ImageSpec region = fixture::Jbig2RegionClaiming(kSide);
    fixture::PdfSpec spec;
    spec.pages = 2;
    // The objects form a chain from the page inward: the page names annotation 2, its appearance
    // is form 1, and the form draws image 0.
    spec.extraObjects = {
        StreamObject("/Type /XObject /Subtype /Image " + region.rawDictionary, region.rawData),
        StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /XObject << /Im @0 0 R >> >>",
                     "q 100 0 0 100 0 0 cm /Im Do Q"),
        "<< /Type /Annot /Subtype /Square /Rect [10 10 110 110] /AP << /N @1 0 R >> >>",
    };
    spec.pageExtra = "/Annots [@2 0 R]";
    // Object numbers are known only after a build, so the document is built once with the
    // placeholders to learn them. The second build has the same number of objects, so the numbers
    // still apply.
    const std::vector<int> extras = fixture::BuildPdf(spec).extras;
    for (std::string& object : spec.extraObjects)
        object = Numbered(object, extras);
    spec.pageExtra = Numbered(spec.pageExtra, extras);
    fixture::TempDir dir;
    fixture::WriteFile(dir / "annotated.pdf", fixture::BuildPdf(spec).bytes);

    // Status 10 to 13 names the step that failed. Drawing the page and reading the text must
    // succeed despite the image, while extracting the image directly must fail, and for its size.
    ExpectInChildWithinBound([&](CPDFMgmtcls& session) {
        int status = session.OpenDocument(dir / "annotated.pdf") ? 0 : 10;
        if (status == 0 && !session.RenderPage(1, dir / "page1.png"))
            status = 11;
        if (status == 0 && !session.ExtractText(dir / "text.txt"))
            status = 12;
        if (status == 0 && (session.ExtractImage(extras[0], dir / "image.png") || !session.FailedForSize()))
            status = 13;
        return status;
    });
    // The child wrote this file, so it shows from outside that the page was really drawn.
    EXPECT_TRUE(std::filesystem::exists(dir / "page1.png"));
}
