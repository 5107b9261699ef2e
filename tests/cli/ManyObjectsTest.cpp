// A file of many objects whose repaired table the library's memory
// allowance cannot hold: the preview and the save's extras say that the
// allowance stopped them (not that nothing was found, nor only that the file
// could not be opened), the save keeps the repaired file, and the same file
// under the default allowance previews whole.
#include "tests/cli/CliRunner.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// 200 000 objects: a table of about 8 MB in the library, twice the allowance.
constexpr int kObjects = 200000;
constexpr const char* kAllowanceMb = "4";
const std::string kWhy = "the PDF library needed more memory than it may use (4 MB in all";

struct ScopedAllowance {
    explicit ScopedAllowance(const char* megabytes) { ::setenv("PAGEWRIGHT_MEMORY_LIMIT_MB", megabytes, 1); }
    ~ScopedAllowance() { ::unsetenv("PAGEWRIGHT_MEMORY_LIMIT_MB"); }
};

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST(ManyObjects, AnAllowanceTooSmallForTheTableIsNamedByThePreviewAndTheSave)
{
    fixture::TempDir dir;
    fixture::PdfSpec spec;
    spec.images.push_back(fixture::Image(fixture::ImageKind::Rgb, 8, 8));
    spec.extraObjects.assign(kObjects, "4");
    const fs::path source = dir / "many.pdf";
    fixture::WriteFile(source, fixture::BuildPdf(spec).bytes);

    fs::create_directory(dir / "whole");
    const CliResult whole = RunCli({"preview", source.string(), (dir / "whole").string()});
    EXPECT_EQ(whole.exitCode, 0) << whole.err;
    EXPECT_EQ(whole.out, "2\n");   // the page and its image

    ScopedAllowance allowance(kAllowanceMb);
    fs::create_directory(dir / "thumbs");
    const CliResult preview = RunCli({"preview", source.string(), (dir / "thumbs").string()});
    EXPECT_EQ(preview.exitCode, 1);
    EXPECT_EQ(preview.out, "0\n");
    EXPECT_TRUE(Contains(preview.err, "The repaired file could not be opened: " + kWhy)) << preview.err;
    EXPECT_FALSE(Contains(preview.err, "nothing could be recovered")) << preview.err;
    EXPECT_TRUE(Names(dir / "thumbs").empty());

    fs::create_directory(dir / "saved");
    const CliResult save = RunCli({"save", "--dest", (dir / "saved").string(), "--images", "--text", source.string()});
    EXPECT_EQ(save.exitCode, 1) << save.err;
    for (const char* extra : {"images", "text"})
        EXPECT_TRUE(Contains(save.err, std::string("the ") + extra +
                                           " could not be extracted: the repaired file could not be opened: " + kWhy))
            << save.err;
    const std::vector<std::string> folders = Names(dir / "saved");
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(Names(dir / "saved" / folders[0]), std::vector<std::string>{"many.pdf"});
}
