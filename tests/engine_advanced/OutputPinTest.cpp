// The exact output of the rebuild on generated files of several shapes,
// pinned by size and CRC-32, so that work on the engine's speed cannot change
// a byte of what it writes.
#include "engine_advanced/CAdvancedRebuildCls.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

struct PinCase {
    const char* name;
    int pages;
    int images;
    int fanout;
    bool damaged;
    size_t size;
    uint32_t crc;
};

TEST(AdvancedOutputPin, BytesStayAsTheyWere)
{
    const PinCase cases[] = {
        {"flat", 30, 7, 0, false, 35597, 0xc6455a72},
        {"nested-damaged", 2000, 12, 16, true, 609185, 0x7a25f0cf},
        {"many-small", 20000, 0, 4, true, 6538368, 0x7eb5ca47},
    };
    fixture::TempDir dir;
    fixture::RunningScope running;
    for (const PinCase& c : cases) {
        fixture::PdfSpec spec;
        spec.pages = c.pages;
        spec.nodeFanout = c.fanout;
        spec.images.assign(c.images, fixture::Image(fixture::ImageKind::Rgb, 40, 30, c.images % 2 == 0));
        fixture::PdfFile pdf = fixture::BuildPdf(spec);
        if (c.damaged) {
            fixture::BlankXref(pdf);
            fixture::BlankObject(pdf, pdf.rootNode);
        }
        fixture::WriteFile(dir / "source.pdf", pdf.bytes);
        CAdvancedRebuildCls engine;
        ASSERT_EQ(engine.Run(dir / "source.pdf", dir / "rebuilt.pdf"), 1) << c.name;
        const std::string rebuilt = fixture::ReadFile(dir / "rebuilt.pdf");
        const auto crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(rebuilt.data()), static_cast<uInt>(rebuilt.size())));
        EXPECT_EQ(rebuilt.size(), c.size) << c.name;
        EXPECT_EQ(crc, c.crc) << c.name;
    }
}

}  // namespace
