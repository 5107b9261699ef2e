/*
 * Writes small pictures as PNG files into a temporary folder and checks what MakeThumbnail makes
 * of them: a 200 by 200 image with a black frame, the picture scaled and centred inside it, and a
 * null image when there is no picture to read.
 */
#include "jobs/Thumbnail.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstdlib>

namespace {

bool Save(const QImage& image, const std::filesystem::path& file)
{
    return image.save(QFile::decodeName(QByteArray::fromStdString(file.native())), "PNG");
}

}  // namespace

// The frame is whole, the picture keeps its shape, centred, and the white
// around it shows as transparent: a wide logo, a tall strip, a small square.
TEST(Thumbnail, FittedInsideTheFrameWithItsShapeKept)
{
    fixture::TempDir dir;
    // The frame takes one pixel on each side, leaving 200 - 2 = 198. A picture of 150 by 26 is
    // scaled by 198 / 150 = 1.32, which makes it 198 by 34 (34.32), and (200 - 34) / 2 puts its
    // top at 83. The small square is scaled up to fill the space.
    const struct {
        QSize picture;
        QRect expected;   // where the picture lands in the thumbnail
    } cases[] = {
        {QSize(150, 26), QRect(1, 83, 198, 34)},
        {QSize(10, 400), QRect(97, 1, 5, 198)},   // 4.95 wide, rounded
        {QSize(20, 20), QRect(1, 1, 198, 198)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture.width());
        QImage picture(c.picture, QImage::Format_ARGB32);
        picture.fill(qRgb(255, 0, 0));
        ASSERT_TRUE(Save(picture, dir / "tmp.png"));
        const QImage thumbnail = MakeThumbnail(dir / "tmp.png");
        ASSERT_EQ(thumbnail.size(), QSize(200, 200));
        for (int i = 0; i < 200; ++i) {
            for (const QPoint p : {QPoint(i, 0), QPoint(i, 199), QPoint(0, i), QPoint(199, i)})
                ASSERT_EQ(thumbnail.pixel(p), 0xFF000000u) << p.x() << "," << p.y();
        }
        // Starts as a null rectangle and grows by each red pixel found, ending as the bounds of
        // the picture.
        QRect red;
        for (int y = 1; y < 199; ++y)
            for (int x = 1; x < 199; ++x) {
                const QRgb pixel = thumbnail.pixel(x, y);
                // Scaling blends colours at the picture's edge, so clearly red is enough. A pixel
                // that is not red has to be transparent unless it lies at least one pixel inside
                // the expected rectangle.
                if (qAlpha(pixel) == 255 && qRed(pixel) > 128 && qGreen(pixel) < 128) {
                    red |= QRect(x, y, 1, 1);
                } else if (!c.expected.adjusted(1, 1, -1, -1).contains(x, y)) {
                    ASSERT_EQ(qAlpha(pixel), 0) << x << "," << y;   // white shows as transparent
                }
            }
        EXPECT_LE(std::abs(red.width() - c.expected.width()), 2) << red.width();
        EXPECT_LE(std::abs(red.height() - c.expected.height()), 2) << red.height();
        EXPECT_LE((red.center() - c.expected.center()).manhattanLength(), 2);
    }
}

TEST(Thumbnail, TranslucentPixelsAreShownOverWhite)
{
    fixture::TempDir dir;
    QImage picture(4, 4, QImage::Format_ARGB32);
    // Black at alpha 128 over white gives 255 - 128 = 127 in each channel, and the result is
    // opaque.
    picture.fill(qRgba(0, 0, 0, 128));
    ASSERT_TRUE(Save(picture, dir / "half.png"));
    const QImage thumbnail = MakeThumbnail(dir / "half.png");
    const QRgb inside = thumbnail.pixel(100, 100);
    EXPECT_EQ(qAlpha(inside), 255);
    EXPECT_NEAR(qRed(inside), 127, 2);
}

TEST(Thumbnail, NoPictureGivesNullImage)
{
    fixture::TempDir dir;
    // A file that cannot be decoded and a file that does not exist end the same way, without an
    // exception.
    fixture::WriteFile(dir / "not.png", "P7\nWIDTH 1\n");
    EXPECT_TRUE(MakeThumbnail(dir / "not.png").isNull());
    EXPECT_TRUE(MakeThumbnail(dir / "missing.png").isNull());
}
