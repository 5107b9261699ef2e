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

#include <string>

namespace {

constexpr uint32_t kSide = 60000;

}  // namespace

TEST(CodedImageSize, Jpeg2000SizeFromTheCodestreamOrNothing)
{
    const std::string header = fixture::Jpeg2000HeaderClaiming(kSide, 50000).rawData;
    const auto* bytes = reinterpret_cast<const unsigned char*>(header.data());
    const auto size = extract::Jpeg2000Size(bytes, header.size());
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, kSide);
    EXPECT_EQ(size->height, 50000);
    EXPECT_EQ(size->components, 3);
    // Cut inside the SIZ segment, or no SOC at all.
    EXPECT_FALSE(extract::Jpeg2000Size(bytes, 20));
    EXPECT_FALSE(extract::Jpeg2000Size(bytes + 2, header.size() - 2));
}

// In a child process, so that its peak is its own: the image is refused as
// too large, the others come out, and the peak stays far below what the
// header claims (60000 x 60000 x 3 samples).
TEST(CodedImageSize, Jpeg2000ClaimingMoreThanTheCapIsRefusedBeforeDecoding)
{
    constexpr long kPeakBoundKb = 512 * 1024;
    fixture::TempDir dir;
    const fixture::PdfFile file =
        fixture::BuildPdf(fixture::DocumentWithImage(3, 1, fixture::Jpeg2000HeaderClaiming(kSide, kSide)));
    fixture::WriteFile(dir / "jpx.pdf", file.bytes);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CPDFMgmtcls session;
        session.SetLibraryMessages(false);
        int status = session.OpenDocument(dir / "jpx.pdf") ? 0 : 10;
        for (size_t i = 0; i < file.images.size() && status == 0; ++i) {
            const bool extracted = session.ExtractImage(file.images[i], dir / ("image" + std::to_string(i) + ".png"));
            if (extracted != (i != 1) || (i == 1 && !session.FailedForSize()))
                status = 20 + static_cast<int>(i);
        }
        ::_exit(status);
    }
    int status = 0;
    struct rusage usage {};
    ASSERT_EQ(::wait4(child, &status, 0, &usage), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_LT(usage.ru_maxrss, kPeakBoundKb);
    EXPECT_FALSE(std::filesystem::exists(dir / "image1.png"));
}
