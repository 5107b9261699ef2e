#include "jobs/Thumbnail.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

bool Save(const QImage& image, const std::filesystem::path& file)
{
    return image.save(QFile::decodeName(QByteArray::fromStdString(file.native())), "PNG");
}

}  // namespace

TEST(Thumbnail, StretchedFramedOverWhiteWithWhiteTransparent)
{
    fixture::TempDir dir;
    // A wide picture: left half red, right half white, one half-transparent blue column.
    QImage picture(40, 10, QImage::Format_ARGB32);
    picture.fill(qRgb(255, 255, 255));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            picture.setPixel(x, y, qRgb(255, 0, 0));
    ASSERT_TRUE(Save(picture, dir / "tmp.png"));

    const QImage thumbnail = MakeThumbnail(dir / "tmp.png");
    ASSERT_FALSE(thumbnail.isNull());
    EXPECT_EQ(thumbnail.size(), QSize(200, 200));   // stretched, aspect ratio ignored
    for (int i = 0; i < 200; ++i) {
        for (const QPoint p : {QPoint(i, 0), QPoint(i, 199), QPoint(0, i), QPoint(199, i)})
            ASSERT_EQ(thumbnail.pixel(p), 0xFF000000u) << p.x() << "," << p.y();
    }
    EXPECT_EQ(thumbnail.pixel(50, 100), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(thumbnail.pixel(150, 100)), 0);   // white shows as transparent
}

TEST(Thumbnail, TranslucentPixelsAreShownOverWhite)
{
    fixture::TempDir dir;
    QImage picture(4, 4, QImage::Format_ARGB32);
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
    fixture::WriteFile(dir / "not.png", "P7\nWIDTH 1\n");
    EXPECT_TRUE(MakeThumbnail(dir / "not.png").isNull());
    EXPECT_TRUE(MakeThumbnail(dir / "missing.png").isNull());
}
