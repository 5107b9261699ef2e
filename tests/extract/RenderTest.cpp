/*
 * Renders small generated PDFs through a session and checks the pixels, both at 72 dpi into a PNG
 * file and fitted into a box as an RGB raster in memory. Open writes a spec to disk and opens it,
 * then Render draws one page to page.png and loads it back; the tests of fitted pages call
 * DrawPageFitted on the same session instead. Expected positions come from arithmetic on the page
 * box, and two tests also compare with mutool's drawing where a path to it is set. Refusals are
 * judged by return value, error state and, for PNG output, the absence of a file.
 */
#include "extract/CPDFMgmtcls.h"
#include "tests/extract/PngReader.h"
#include "tests/fixtures/Oracles.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cstdlib>

using fixture::PdfSpec;

namespace {

// A page with nothing on it but what `content` draws.
PdfSpec PageSpec(const std::string& mediaBox, const std::string& content, const std::string& pageExtra = {})
{
    PdfSpec spec;
    spec.text = false;
    spec.mediaBox = mediaBox;
    spec.pageContent = content;
    spec.pageExtra = pageExtra;
    return spec;
}

class PageRendering : public testing::Test {
protected:
    // Opens a document built from `spec`; the session stays open.
    void Open(const PdfSpec& spec)
    {
        fixture::WriteFile(m_dir / "doc.pdf", fixture::BuildPdf(spec).bytes);
        // Closing first lets one test call Open several times on the same session and the same
        // doc.pdf.
        m_session.CloseDocument();
        m_session.SetLibraryMessages(false);
        // ASSERT leaves only this helper when it fails, so the calling test carries on and its
        // later checks fail as well.
        ASSERT_TRUE(m_session.OpenDocument(m_dir / "doc.pdf"));
    }

    QImage Render(int page)
    {
        const auto png = m_dir / "page.png";
        // Without the removal, a render that wrote nothing could pass by loading the PNG of an
        // earlier call.
        std::filesystem::remove(png);
        EXPECT_TRUE(m_session.RenderPage(page, png));
        // Colour type 6 is RGB with alpha. It is read from the file itself because QImage would
        // not tell which type was stored.
        EXPECT_EQ(ReadPngLayout(fixture::ReadFile(png)).colourType, 6);
        return QImage(QString::fromStdString(png.string()), "PNG");
    }

    fixture::TempDir m_dir;
    CPDFMgmtcls m_session;
};

bool IsRed(QRgb pixel)
{
    // The match is exact, so sample points must lie well inside a shape; a pixel on a soft edge
    // fails.
    return qRed(pixel) == 255 && qGreen(pixel) == 0 && qBlue(pixel) == 0 && qAlpha(pixel) == 255;
}

bool IsClear(QRgb pixel)
{
    // Zero means alpha 0 and also no colour left behind under the transparency.
    return pixel == 0;
}

}  // namespace

// A red square in the page's top-left corner shows where the page's top-left
// ends up after the page matrix.
TEST_F(PageRendering, MediaBoxAndRotationPlaceThePageUpright)
{
    struct Case {
        const char* name;
        const char* mediaBox;
        const char* square;    // 20 x 20 at the box's top-left
        int rotate;
        QSize size;
        QPoint red;
    };
    // Sample points follow from turning the page clockwise. At 90 degrees the 200 x 100 page
    // becomes 100 x 200 and the square moves to the top right, columns 80 to 99, so (95, 5) lies
    // in it. At 270 it moves to the bottom left, rows 180 to 199, hence (5, 195), and -90 must
    // give the same result. Boxes away from the origin must land just like those at it.
    const Case cases[] = {
        {"upright", "[0 0 200 100]", "0 80 20 20 re f", 0, {200, 100}, {5, 5}},
        {"rotate 90", "[0 0 200 100]", "0 80 20 20 re f", 90, {100, 200}, {95, 5}},
        {"rotate 180", "[0 0 200 100]", "0 80 20 20 re f", 180, {200, 100}, {195, 95}},
        {"rotate 270", "[0 0 200 100]", "0 80 20 20 re f", 270, {100, 200}, {5, 195}},
        {"rotate -90", "[0 0 200 100]", "0 80 20 20 re f", -90, {100, 200}, {5, 195}},
        {"box away from the origin", "[100 200 300 300]", "100 280 20 20 re f", 0, {200, 100}, {5, 5}},
        {"box away from the origin, rotate 90", "[100 200 300 300]", "100 280 20 20 re f", 90, {100, 200}, {95, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(PageSpec(c.mediaBox, std::string("1 0 0 rg ") + c.square + "\n",
                      "/Rotate " + std::to_string(c.rotate)));
        const QImage image = Render(1);
        // The size must be right before going on, as the pixel lookups below would otherwise fall
        // outside the image.
        ASSERT_EQ(image.size(), c.size);
        EXPECT_TRUE(IsRed(image.pixel(c.red)));
        // The opposite corner is empty.
        EXPECT_TRUE(IsClear(image.pixel(c.size.width() - 1 - c.red.x(), c.size.height() - 1 - c.red.y())));

        // Without a mutool path just the comparison is skipped; the position checks above have
        // already run.
        if (std::string(MUTOOL_EXECUTABLE).empty())
            continue;
        const auto reference = m_dir / "reference.png";
        // At 72 dpi one point is one pixel, which is the scale RenderPage is expected to use, and
        // rgba keeps the transparent background comparable.
        const auto drawn = fixture::RunTool({MUTOOL_EXECUTABLE, "draw", "-q", "-r", "72", "-c", "rgba", "-o",
                                             reference.string(), (m_dir / "doc.pdf").string(), "1"});
        ASSERT_EQ(drawn.exitCode, 0) << drawn.output;
        // Both sides are brought to one format so that the comparison depends on pixels and not on
        // how each file happened to load.
        EXPECT_EQ(QImage(QString::fromStdString(reference.string())).convertToFormat(QImage::Format_ARGB32),
                  image.convertToFormat(QImage::Format_ARGB32));
    }
}

TEST_F(PageRendering, BlankPageIsAllTransparent)
{
    Open(PageSpec("[0 0 30 20]", ""));
    // The returned image is not needed; the call is made for the page.png it leaves behind, whose
    // raw rows are read next.
    Render(1);
    const PngLayout png = ReadPngLayout(fixture::ReadFile(m_dir / "page.png"));
    std::string expected;
    // Each row is the filter byte 1 (Sub) and 30 x 4 zero bytes, 121 bytes in all, so 20 rows make
    // 2420 bytes.
    for (int y = 0; y < 20; ++y)
        expected += '\x01' + std::string(30 * 4, '\0');
    EXPECT_EQ(png.raw, expected);
}

// Partly covered pixels keep their true colour: red stays red, only its
// coverage shrinks.
TEST_F(PageRendering, EdgesAreStraightNotPremultipliedAlpha)
{
    // The square runs from 10.5 to 20.5 on both axes, so the pixels along its border are covered
    // by a half, or a quarter at the corners. Premultiplied red would drop to about 128 there.
    Open(PageSpec("[0 0 40 40]", "1 0 0 rg 10.5 10.5 10 10 re f\n"));
    const QImage image = Render(1);
    int partial = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) == 0 || qAlpha(pixel) == 255)
                continue;
            ++partial;
            // One step below 255 is allowed for rounding when the colour is divided by its alpha.
            EXPECT_GE(qRed(pixel), 254) << x << "," << y;
            EXPECT_EQ(qGreen(pixel), 0);
        }
    // Without this the loop would pass on an image that has no soft edges at all.
    EXPECT_GT(partial, 0);
}

TEST_F(PageRendering, PageNumbersCountFromOne)
{
    PdfSpec spec;
    spec.pages = 3;
    Open(spec);
    const QImage first = Render(1);
    // Both renders go through the same page.png, but the first image is already in memory and is
    // not touched by the second.
    EXPECT_NE(first, Render(2));
    if (!std::string(MUTOOL_EXECUTABLE).empty()) {
        const auto reference = m_dir / "reference.png";
        ASSERT_EQ(fixture::RunTool({MUTOOL_EXECUTABLE, "draw", "-q", "-r", "72", "-c", "rgba", "-o",
                                    reference.string(), (m_dir / "doc.pdf").string(), "1"})
                      .exitCode,
                  0);
        EXPECT_EQ(QImage(QString::fromStdString(reference.string())).convertToFormat(QImage::Format_ARGB32),
                  first.convertToFormat(QImage::Format_ARGB32));
    }
    // With three pages, 0 and 4 are the nearest numbers outside the valid range 1 to 3.
    for (int page : {0, -1, 4}) {
        SCOPED_TRACE(page);
        EXPECT_FALSE(m_session.RenderPage(page, m_dir / "none.png"));
        // A positive number is expected for a bad page, in contrast to the -1 for a file that
        // cannot be written.
        EXPECT_GT(m_session.m_nError, 0);
        EXPECT_FALSE(std::filesystem::exists(m_dir / "none.png"));
    }
}

TEST_F(PageRendering, OversizedPagesAreRefused)
{
    // The limit lies at 20000 pixels a side and is inclusive: 20001 is refused and 20000 is drawn.
    // The second Open also shows that a refusal does not spoil the session for the next document.
    Open(PageSpec("[0 0 20001 10]", ""));
    EXPECT_FALSE(m_session.RenderPage(1, m_dir / "wide.png"));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "wide.png"));
    Open(PageSpec("[0 0 10 20000]", ""));
    EXPECT_EQ(Render(1).size(), QSize(10, 20000));
}

TEST_F(PageRendering, BrokenContentKeepsWhatWasDrawn)
{
    // The unknown image name stands between two fills. The red square covers y 20 to 40, the top
    // rows of the image, so (5, 5) lies in it. Nothing is asserted about the blue square after the
    // error.
    Open(PageSpec("[0 0 40 40]", "1 0 0 rg 0 20 20 20 re f /NoSuchImage Do 0 0 1 rg 20 0 20 20 re f\n"));
    const QImage image = Render(1);
    EXPECT_TRUE(IsRed(image.pixel(5, 5)));
}

TEST_F(PageRendering, UnwritablePathIsAFailure)
{
    Open(PageSpec("[0 0 40 40]", ""));
    EXPECT_FALSE(m_session.RenderPage(1, m_dir / "no-such-folder" / "page.png"));
    EXPECT_EQ(m_session.m_nError, -1);
}

namespace {

// Side in pixels of the square box that pages are fitted into.
constexpr int kFit = 198;

// A fitted page as a QImage (RGB, opaque).
QImage FittedImage(const PageRaster& drawn)
{
    // The rows are packed without padding, so the row length is given: a 99 pixel row has 297
    // bytes, where QImage would assume 300. QImage only wraps the buffer, and copy() detaches the
    // result from the raster, which later draws may overwrite.
    return QImage(drawn.rgb.data(), drawn.width, drawn.height, drawn.width * 3, QImage::Format_RGB888).copy();
}

bool IsWhite(QRgb pixel)
{
    // The mask drops the alpha byte, so just the three colours count.
    return (pixel & 0xFFFFFF) == 0xFFFFFF;
}

}  // namespace

// Drawn straight at the thumbnail's size: scaled up or down to fit the box,
// its shape kept, rotated as the page asks, and shown over white.
TEST_F(PageRendering, FittedPagesKeepTheirShapeUprightOverWhite)
{
    struct Case {
        const char* name;
        const char* mediaBox;
        const char* square;   // at the box's top-left
        int rotate;
        QSize size;
        QPoint red;
    };
    // The longer side becomes 198. A 400 x 800 page is scaled by 0.2475 to 99 x 198 and its 40
    // point square to 9.9 pixels, so (5, 5) lies inside. The 20 x 10 page is enlarged 9.9 times to
    // 198 x 99. For the last case the turned 100 x 200 page is scaled by 0.99, and the square
    // fills about the lowest 20 rows, where (5, 193) lies.
    const Case cases[] = {
        {"portrait, scaled down", "[0 0 400 800]", "0 760 40 40 re f", 0, {99, 198}, {5, 5}},
        {"landscape, rotate 90", "[0 0 800 400]", "0 360 40 40 re f", 90, {99, 198}, {93, 5}},
        {"small, scaled up", "[0 0 20 10]", "0 8 2 2 re f", 0, {198, 99}, {5, 5}},
        {"box away from the origin, rotate 270", "[100 200 300 300]", "100 280 20 20 re f", 270, {99, 198},
         {5, 193}},
    };
    // One raster serves all the cases, so each draw must replace the size and pixels of the one
    // before.
    PageRaster drawn;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(PageSpec(c.mediaBox, std::string("1 0 0 rg ") + c.square + "\n",
                      "/Rotate " + std::to_string(c.rotate)));
        ASSERT_TRUE(m_session.DrawPageFitted(1, kFit, kFit, drawn));
        const QImage image = FittedImage(drawn);
        ASSERT_EQ(image.size(), c.size);
        EXPECT_TRUE(IsRed(image.pixel(c.red)));
        EXPECT_TRUE(IsWhite(image.pixel(c.size.width() - 1 - c.red.x(), c.size.height() - 1 - c.red.y())));
    }
}

// Against the page at 72 dpi scaled smoothly over white (how thumbnails
// were made before): text, a filled box and a thin line come out in the same
// place with about the same ink (one pixel's shift of the box's edges alone
// would differ by more than 1 a sample).
TEST_F(PageRendering, FittedPageLooksLikeTheFullPageScaledDown)
{
    PdfSpec spec;
    spec.pages = 2;
    spec.pageContent = "0 0 1 rg 72 72 200 300 re f 0.5 w 300 100 m 550 600 l S\n";
    Open(spec);
    PageRaster drawn;
    ASSERT_TRUE(m_session.DrawPageFitted(2, kFit, kFit, drawn));
    const QImage fitted = FittedImage(drawn);

    // The full page has transparent gaps while the fitted one has white in them, so the page is
    // first painted on a white canvas of its own size.
    QImage full(Render(2).size(), QImage::Format_ARGB32_Premultiplied);
    full.fill(Qt::white);
    {
        // The inner scope ends the painter before the canvas is read for scaling.
        QPainter painter(&full);
        painter.drawImage(0, 0, Render(2));
    }
    // The aspect ratio is ignored to force exactly the fitted size; keeping it could round one
    // side differently and make the images incomparable.
    const QImage scaled =
        full.scaled(fitted.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(scaled.size(), fitted.size());
    double difference = 0;
    for (int y = 0; y < fitted.height(); ++y)
        for (int x = 0; x < fitted.width(); ++x) {
            const QRgb a = fitted.pixel(x, y);
            const QRgb b = scaled.pixel(x, y);
            // A black pixel against a white one adds 3 x 255 = 765.
            difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    // Dividing by pixels times three gives the mean difference per colour sample.
    EXPECT_LT(difference / (fitted.width() * fitted.height() * 3), 1.0);
}

// A partly covered pixel shows the white paper through it.
TEST_F(PageRendering, FittedEdgesBlendWithWhite)
{
    // The box is as large as the target, so the scale is 1 and the half-point edges stay
    // half-covered pixels, about (255, 128, 128) over white.
    Open(PageSpec("[0 0 198 198]", "1 0 0 rg 10.5 10.5 10 10 re f\n"));
    PageRaster drawn;
    ASSERT_TRUE(m_session.DrawPageFitted(1, kFit, kFit, drawn));
    const QImage image = FittedImage(drawn);
    int partial = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (IsWhite(pixel) || IsRed(pixel))
                continue;
            ++partial;
            EXPECT_EQ(qRed(pixel), 255) << x << "," << y;
            // Red over white lowers green and blue by the same amount; unequal values would mean a
            // wrong blend or swapped channels.
            EXPECT_EQ(qGreen(pixel), qBlue(pixel));
            EXPECT_GT(qGreen(pixel), 0);
        }
    EXPECT_GT(partial, 0);
}

// The same refusals as the page at 72 dpi, whatever the size drawn.
TEST_F(PageRendering, FittedPagesAreRefusedAsFullOnesAre)
{
    PageRaster drawn;
    Open(PageSpec("[0 0 20001 10]", ""));
    // Fitted to 198 pixels this page would be tiny, yet it is refused: the limit applies to the
    // full size. The raster is still fresh here, so width 0 shows that the refusal left it alone.
    EXPECT_FALSE(m_session.DrawPageFitted(1, kFit, kFit, drawn));
    EXPECT_TRUE(m_session.FailedForSize());
    EXPECT_EQ(drawn.width, 0);
    Open(PageSpec("[0 0 40 40]", ""));
    for (int page : {0, 2}) {
        EXPECT_FALSE(m_session.DrawPageFitted(page, kFit, kFit, drawn));
        // The earlier size failure must not linger: a wrong page number on the same session is a
        // different kind of failure.
        EXPECT_FALSE(m_session.FailedForSize());
        EXPECT_GT(m_session.m_nError, 0);
    }
    // After two refusals the session still draws, here enlarging 40 points to 198 pixels.
    EXPECT_TRUE(m_session.DrawPageFitted(1, kFit, kFit, drawn));
    EXPECT_EQ(QSize(drawn.width, drawn.height), QSize(kFit, kFit));
}
