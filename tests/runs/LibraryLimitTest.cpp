// Pages and images that the PDF library could not make within its limits are
// left out, the rest is listed or saved, and the run says what and why.
#include "extract/MemoryLimit.h"
#include "jobs/PreviewRun.h"
#include "jobs/SaveExtras.h"
#include "tests/fixtures/HostileFixtures.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/runs/RecordingPageView.h"
#include "tests/runs/RunTestSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

constexpr size_t kTestLimit = size_t{64} << 20;
// The figure follows from kTestLimit, 64 << 20 bytes, so the two must change together. The text
// stops inside the parenthesis because it is matched as a part of the message.
constexpr const char* kMemoryReason = "the PDF library needed more memory than it may use (64 MB in all";

// The destructor sets the limit to 0 even when a failed ASSERT leaves the test early, so the 64 MB
// do not carry over into later tests of the process.
struct ScopedLimit {
    ScopedLimit() { extract::SetLibraryMemoryLimit(kTestLimit); }
    ~ScopedLimit() { extract::SetLibraryMemoryLimit(0); }
};

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST(LibraryLimits, PreviewListsTheRestAndSaysWhatWasLeftOut)
{
    struct Case {
        const char* name;
        fixture::PdfSpec spec;
        // The JBIG2 documents have 3 pages and 4 images. The symbol flood costs page 2 and one
        // image, 2 + 3 = 5 items; the huge image costs only itself, 3 + 3 = 6.
        size_t listed;                        // the pages and images that came out
        std::vector<std::string> sayings;     // parts of the one message
    };
    const Case cases[] = {
        {"JBIG2 symbol flood", fixture::DocumentWithImage(3, 1, fixture::Jbig2SymbolFlood()), 2 + 3,
         {"Page 2 and 1 image were left out: ", kMemoryReason}},
        {"JBIG2 image of 20000 x 20000 (page 2 drawn without it)",
         fixture::DocumentWithImage(3, 1, fixture::Jbig2HugeImage()), 3 + 3, {"1 image was left out: too large"}},
        {"Type3 font without a box", fixture::Type3EmptyBBoxDocument(3, 1), 2, {"Page 2 was left out: ", kMemoryReason}},
    };
    ScopedLimit limit;
    fixture::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::WriteFile(dir / "hostile.pdf", fixture::BuildPdf(c.spec).bytes);
        fixture::RunningScope running;
        RecordingPageView view;
        // Items left out do not make the listing fail: it still returns true and reports them
        // through the view.
        ASSERT_TRUE(FillImageList(view, dir / "hostile.pdf", dir / "picture.png"));
        EXPECT_EQ(view.ItemTexts().size(), c.listed);
        // The loop below reads Messages()[0], so a missing message must end the test here.
        ASSERT_EQ(view.Messages().size(), 1u);
        for (const std::string& saying : c.sayings)
            EXPECT_TRUE(Contains(view.Messages()[0], saying)) << view.Messages()[0];
    }
}

TEST(LibraryLimits, SavedImagesSkipTheOneRefusedAndSayWhy)
{
    ScopedLimit limit;
    fixture::TempDir dir;
    const fixture::PdfFile file = fixture::BuildPdf(fixture::DocumentWithImage(3, 1, fixture::Jbig2SymbolFlood()));
    fixture::WriteFile(dir / "hostile.pdf", file.bytes);
    fs::create_directory(dir / "images");
    fixture::RunningScope running;

    ExtrasSource source(dir / "hostile.pdf");
    const auto leftOut = SaveExtractedImages(source, dir / "images");
    ASSERT_TRUE(leftOut);
    EXPECT_TRUE(Contains(*leftOut, "1 of 4 images could not be extracted")) << *leftOut;
    EXPECT_TRUE(Contains(*leftOut, kMemoryReason)) << *leftOut;
    // Three of the 4 images are saved; the pattern matches every name, so a leftover of the
    // refused one would count too.
    EXPECT_EQ(runtest::NamesMatching(dir / "images", ".*").size(), 3u);
}
