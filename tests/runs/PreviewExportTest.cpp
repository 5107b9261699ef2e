#include "jobs/PreviewExport.h"
#include "jobs/OutputNaming.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/runs/RecordingPageView.h"

#include <gtest/gtest.h>

#include <iterator>
#include <regex>

namespace fs = std::filesystem;

namespace {

class PreviewExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directory(dir / "scratch");
        fs::create_directory(dir / "view");
        page.m_strSourcePath = "/docs/report.pdf";
        page.m_strPreviewFile = dir / "scratch" / "PreviewCopy.pdf";
        fixture::WriteFile(page.m_strPreviewFile, "%PDF-1.4 preview");
    }

    FolderChooser Choosing(std::optional<fs::path> folder)
    {
        return [this, folder](const std::string& title) {
            titles.push_back(title);
            return folder;
        };
    }

    fixture::TempDir dir;
    PreviewPageState page;
    RecordingPageView view;
    std::vector<std::string> titles;
};

}  // namespace

TEST_F(PreviewExportTest, CopiesUnderTheStampedNameOpensItAndDeletesThePreview)
{
    // The chosen path comes with blanks around it and without a trailing separator.
    const auto exported = ExportPreviewCopy(page, view, Choosing("  " + (dir / "view").string() + " \t"));
    ASSERT_TRUE(exported.has_value());
    EXPECT_EQ(exported->parent_path(), dir / "view");
    EXPECT_TRUE(std::regex_match(exported->filename().string(),
                                 std::regex("[A-Z][a-z]{2}-\\d{2}-\\d{4}\\(\\d{2}-\\d{2}-\\d{2}-(AM|PM)\\)VRKREP_report\\.pdf")))
        << *exported;
    EXPECT_EQ(fixture::ReadFile(*exported), "%PDF-1.4 preview");
    EXPECT_EQ(view.Opened(), std::vector<fs::path>{*exported});
    EXPECT_FALSE(fs::exists(page.m_strPreviewFile));
    EXPECT_EQ(titles, std::vector<std::string>{"Select location to select file(s)."});

    // The preview copy is gone, so a second export copies and opens nothing.
    EXPECT_FALSE(ExportPreviewCopy(page, view, Choosing(dir / "view")).has_value());
    EXPECT_EQ(view.Opened().size(), 1u);
}

TEST_F(PreviewExportTest, TakenNameGetsTheNextNumberAndNothingIsReplaced)
{
    // A file of the stamped name is there already: it stays, and the export
    // takes the first free numbered copy, which is what the viewer opens.
    const std::time_t now = 1'800'000'000;
    const SaveClock clock = [now] { return now; };
    const fs::path taken =
        ExportNameFor(WithTrailingSeparator((dir / "view").string()), FormatTimeStamp(now), "report.pdf");
    fixture::WriteFile(taken, "kept");
    const auto first = ExportPreviewCopy(page, view, Choosing(dir / "view"), clock);
    fixture::WriteFile(page.m_strPreviewFile, "%PDF-1.4 second preview");
    const auto second = ExportPreviewCopy(page, view, Choosing(dir / "view"), clock);

    ASSERT_TRUE(first.has_value() && second.has_value());
    const std::string stem = taken.string().substr(0, taken.string().size() - 4);
    EXPECT_EQ(*first, stem + "(2).pdf");
    EXPECT_EQ(*second, stem + "(3).pdf");
    EXPECT_EQ(fixture::ReadFile(taken), "kept");
    EXPECT_EQ(fixture::ReadFile(*first), "%PDF-1.4 preview");
    EXPECT_EQ(fixture::ReadFile(*second), "%PDF-1.4 second preview");
    EXPECT_EQ(view.Opened(), (std::vector<fs::path>{*first, *second}));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "view"), fs::directory_iterator()), 3);
}

TEST_F(PreviewExportTest, CancelledOrNoFolderKeepsThePreview)
{
    EXPECT_FALSE(ExportPreviewCopy(page, view, Choosing(std::nullopt)).has_value());
    EXPECT_FALSE(ExportPreviewCopy(page, view, Choosing(dir / "missing")).has_value());
    fixture::WriteFile(dir / "file", "x");
    EXPECT_FALSE(ExportPreviewCopy(page, view, Choosing(dir / "file")).has_value());
    EXPECT_TRUE(fs::exists(page.m_strPreviewFile));
    EXPECT_TRUE(view.Opened().empty());
}
