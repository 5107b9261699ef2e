// Images whose coded data claims far more than their dictionary (a header
// alone, no pixel data): pagewright-cli draws the page without the image,
// leaves the image out and names it, and never lets a decoder allocate for
// what the data claims.
#include "tests/cli/CliRunner.h"
#include "tests/fixtures/HostileFixtures.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <string>

namespace fs = std::filesystem;

namespace {

// Far below what each case took before its header was read (from 0.55 GB
// for the CCITT rows to 14.4 GB for the JPEG 2000 tiles), well above the
// tool's own needs, also under the sanitizers.
constexpr long kPeakBoundKb = 384 * 1024;

// A regression then fails at its first large request instead of taking the
// machine's memory; the sanitizers reserve address space of their own.
void LimitAddressSpace()
{
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    const rlimit limit{rlim_t{4} << 30, rlim_t{4} << 30};
    setrlimit(RLIMIT_AS, &limit);
#endif
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST(DecoderBounds, ImagesClaimingMoreThanTheCapAreHeldBackAndNamed)
{
    const struct {
        const char* name;
        fixture::ImageSpec image;
        const char* claim;
    } cases[] = {
        {"JPEG 2000 codestream of 60000 x 60000", fixture::Jpeg2000HeaderClaiming(60000, 60000),
         "its JPEG 2000 data claims 60000 x 60000 pixels"},
        {"JBIG2 page and region of 60000 x 60000", fixture::Jbig2RegionClaiming(60000),
         "its JBIG2 data claims 60000 x 60000 pixels"},
        {"progressive JPEG frame of 40000 x 40000", fixture::JpegFrameClaiming(40000, 40000),
         "its JPEG data claims 40000 x 40000 pixels"},
        {"CCITT rows of 2147483000 columns", fixture::CcittColumnsClaiming(2147483000),
         "its CCITT data claims 2147483000 x 8 pixels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::TempDir dir;
        const fixture::PdfFile file = fixture::BuildPdf(fixture::DocumentWithImage(3, 1, c.image));
        const fs::path source = dir / "hostile.pdf";
        fixture::WriteFile(source, file.bytes);
        const std::string named = "Image " + std::to_string(file.images[1]) + ": " + c.claim;

        // Three pages (the second drawn without the image, as the library's
        // warning says) and three images.
        fs::create_directory(dir / "thumbs");
        const CliResult preview =
            RunCli({"--verbose", "preview", source.string(), (dir / "thumbs").string()}, {}, LimitAddressSpace);
        EXPECT_EQ(preview.exitCode, 0) << preview.err;
        EXPECT_EQ(preview.out, "6\n");
        EXPECT_EQ(Names(dir / "thumbs").size(), 6u);
        EXPECT_TRUE(Contains(preview.err, "1 image was left out: too large")) << preview.err;
        EXPECT_TRUE(Contains(preview.err, named)) << preview.err;
        EXPECT_TRUE(Contains(preview.err, "image " + std::to_string(file.images[1]) + " not drawn: " + c.claim))
            << preview.err;
        EXPECT_LT(preview.peakKb, kPeakBoundKb);

        // The images and the text, which runs every page too.
        fs::create_directory(dir / "saved");
        const CliResult save =
            RunCli({"save", "--dest", (dir / "saved").string(), "--images", "--text", source.string()}, {},
                   LimitAddressSpace);
        EXPECT_EQ(save.exitCode, 1) << save.err;
        EXPECT_TRUE(Contains(save.err, "1 of 4 images could not be extracted")) << save.err;
        EXPECT_TRUE(Contains(save.err, named)) << save.err;
        EXPECT_FALSE(Contains(save.err, "text")) << save.err;
        EXPECT_LT(save.peakKb, kPeakBoundKb);
    }
}
