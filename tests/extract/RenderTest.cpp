#include "extract/CPDFMgmtcls.h"
#include "tests/extract/PngReader.h"
#include "tests/fixtures/Oracles.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"

#include <QImage>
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
        m_session.CloseDocument();
        m_session.SetLibraryMessages(false);
        ASSERT_TRUE(m_session.OpenDocument(m_dir / "doc.pdf"));
    }

    QImage Render(int page)
    {
        const auto png = m_dir / "page.png";
        std::filesystem::remove(png);
        EXPECT_TRUE(m_session.RenderPage(page, png));
        EXPECT_EQ(ReadPngLayout(fixture::ReadFile(png)).colourType, 6);
        return QImage(QString::fromStdString(png.string()), "PNG");
    }

    fixture::TempDir m_dir;
    CPDFMgmtcls m_session;
};

bool IsRed(QRgb pixel)
{
    return qRed(pixel) == 255 && qGreen(pixel) == 0 && qBlue(pixel) == 0 && qAlpha(pixel) == 255;
}

bool IsClear(QRgb pixel)
{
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
        ASSERT_EQ(image.size(), c.size);
        EXPECT_TRUE(IsRed(image.pixel(c.red)));
        // The opposite corner is empty.
        EXPECT_TRUE(IsClear(image.pixel(c.size.width() - 1 - c.red.x(), c.size.height() - 1 - c.red.y())));

        if (std::string(MUTOOL_EXECUTABLE).empty())
            continue;
        const auto reference = m_dir / "reference.png";
        const auto drawn = fixture::RunTool({MUTOOL_EXECUTABLE, "draw", "-q", "-r", "72", "-c", "rgba", "-o",
                                             reference.string(), (m_dir / "doc.pdf").string(), "1"});
        ASSERT_EQ(drawn.exitCode, 0) << drawn.output;
        EXPECT_EQ(QImage(QString::fromStdString(reference.string())).convertToFormat(QImage::Format_ARGB32),
                  image.convertToFormat(QImage::Format_ARGB32));
    }
}

TEST_F(PageRendering, BlankPageIsAllTransparent)
{
    Open(PageSpec("[0 0 30 20]", ""));
    Render(1);
    const PngLayout png = ReadPngLayout(fixture::ReadFile(m_dir / "page.png"));
    std::string expected;
    for (int y = 0; y < 20; ++y)
        expected += '\x01' + std::string(30 * 4, '\0');
    EXPECT_EQ(png.raw, expected);
}

// Partly covered pixels keep their true colour: red stays red, only its
// coverage shrinks.
TEST_F(PageRendering, EdgesAreStraightNotPremultipliedAlpha)
{
    Open(PageSpec("[0 0 40 40]", "1 0 0 rg 10.5 10.5 10 10 re f\n"));
    const QImage image = Render(1);
    int partial = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) == 0 || qAlpha(pixel) == 255)
                continue;
            ++partial;
            EXPECT_GE(qRed(pixel), 254) << x << "," << y;
            EXPECT_EQ(qGreen(pixel), 0);
        }
    EXPECT_GT(partial, 0);
}

TEST_F(PageRendering, PageNumbersCountFromOne)
{
    PdfSpec spec;
    spec.pages = 3;
    Open(spec);
    const QImage first = Render(1);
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
    for (int page : {0, -1, 4}) {
        SCOPED_TRACE(page);
        EXPECT_FALSE(m_session.RenderPage(page, m_dir / "none.png"));
        EXPECT_GT(m_session.m_nError, 0);
        EXPECT_FALSE(std::filesystem::exists(m_dir / "none.png"));
    }
}

TEST_F(PageRendering, OversizedPagesAreRefused)
{
    Open(PageSpec("[0 0 20001 10]", ""));
    EXPECT_FALSE(m_session.RenderPage(1, m_dir / "wide.png"));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "wide.png"));
    Open(PageSpec("[0 0 10 20000]", ""));
    EXPECT_EQ(Render(1).size(), QSize(10, 20000));
}

TEST_F(PageRendering, BrokenContentKeepsWhatWasDrawn)
{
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
