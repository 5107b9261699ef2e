// The exact output of both writers on generated files of several shapes,
// pinned by size and CRC-32, so that work on the writers' speed cannot change
// a byte of what they write.
#include "tests/engine_standard/EngineTestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

struct PinCase {
    const char* name;
    fixture::PdfSpec spec;
    bool damaged;
    size_t repairedSize;
    uint32_t repairedCrc;
    size_t fallbackSize;
    uint32_t fallbackCrc;
};

uint32_t Crc(const std::string& bytes)
{
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

fixture::PdfSpec Spec(int pages, int images, int fanout)
{
    fixture::PdfSpec spec;
    spec.pages = pages;
    spec.nodeFanout = fanout;
    spec.images.assign(images, fixture::Image(fixture::ImageKind::Rgb, 40, 30, images % 2 == 0));
    spec.pageExtra = "/Note<</ExtGState<</GS0 999 0 R>>>>";
    return spec;
}

TEST(StandardOutputPin, BytesStayAsTheyWere)
{
    const PinCase cases[] = {
        // Every page names graphics state 999, which no object defines: the
        // fallback's new objects are numbered above it.
        {"flat", Spec(30, 7, 0), false, 55039, 0xfe5c814c, 55061, 0xa20cae9c},
        {"nested-damaged", Spec(2000, 12, 16), true, 661683, 0x295f7f0a, 671528, 0x975e16c1},
        {"many-small", Spec(20000, 0, 4), true, 6576189, 0x6ac5207f, 7104877, 0x98b2d1b8},
    };
    for (const PinCase& c : cases) {
        fixture::PdfFile pdf = fixture::BuildPdf(c.spec);
        if (c.damaged) {
            fixture::BlankXref(pdf);
            fixture::BlankObject(pdf, pdf.rootNode);
        }
        fixture::RunningScope running;
        enginetest::ScannedEngine s(pdf.bytes);
        ASSERT_TRUE(s.scanned) << c.name;
        const std::string repaired = s.Repaired();
        enginetest::ScannedEngine f(pdf.bytes);
        const std::string fallback = f.Fallback();
        EXPECT_EQ(repaired.size(), c.repairedSize) << c.name;
        EXPECT_EQ(Crc(repaired), c.repairedCrc) << c.name;
        EXPECT_EQ(fallback.size(), c.fallbackSize) << c.name;
        EXPECT_EQ(Crc(fallback), c.fallbackCrc) << c.name;
    }
}

}  // namespace
