/*
 * Checks the export of the preview copy: a chooser names a folder, the copy goes there under a
 * stamped name, and the view is told to open it. The fixture supplies a page with a preview file
 * in a scratch folder, a second folder to choose, and a view that records the calls. A cancelled
 * or impossible export returns no path and opens nothing.
 */
#include "jobs/OutputNaming.h"
#include "jobs/PreviewExport.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/runs/RecordingPageView.h"

#include <gtest/gtest.h>

#include <regex>

namespace fs = std::filesystem;

namespace {

class PreviewExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directory(dir / "scratch");
        fs::create_directory(dir / "view");
        // Only the file name matters here, as a part of the export name; the file itself is not
        // created.
        page.m_strSourcePath = "/docs/report.pdf";
        page.m_strPreviewFile = dir / "scratch" / "PreviewCopy.pdf";
        fixture::WriteFile(page.m_strPreviewFile, "%PDF-1.4 preview");
    }

    // Builds a chooser that answers with a fixed folder, or with nullopt for a cancelled dialog,
    // and notes the title it was given. It keeps a pointer to the fixture, so it must not outlive
    // the test.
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

TEST_F(PreviewExportTest, CopiesUnderTheStampedNameOpensItAndKeepsThePreview)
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
    EXPECT_TRUE(fs::exists(page.m_strPreviewFile));
    EXPECT_EQ(titles, std::vector<std::string>{"Select location to select file(s)."});

    // A second export works as the first, under the next free name.
    const auto again = ExportPreviewCopy(page, view, Choosing(dir / "view"));
    ASSERT_TRUE(again.has_value());
    // Within the same second the name gets a number, in a later one a new stamp, so only the
    // difference is checked.
    EXPECT_NE(*again, *exported);
    EXPECT_EQ(view.Opened(), (std::vector<fs::path>{*exported, *again}));
    EXPECT_TRUE(view.Messages().empty());

    // Without a preview copy (the repair gave none) the page says so.
    fs::remove(page.m_strPreviewFile);
    EXPECT_FALSE(ExportPreviewCopy(page, view, Choosing(dir / "view")).has_value());
    // The earlier exports left no message, so this is the only entry.
    EXPECT_EQ(view.Messages(), std::vector<std::string>{kNoPreviewCopy});
}

TEST_F(PreviewExportTest, TakenNameGetsANumberAndKeepsTheFileThere)
{
    constexpr std::time_t kMoment = 1797340028;
    const fs::path taken = ExportNameFor((dir / "view").string() + "/", FormatTimeStamp(kMoment), "report.pdf");
    fixture::WriteFile(taken, "an earlier export");
    // The fixed clock gives the export the same stamp as the name built above, so the two are sure
    // to collide.
    const auto exported = ExportPreviewCopy(page, view, Choosing(dir / "view"), [] { return kMoment; });
    ASSERT_TRUE(exported.has_value());
    EXPECT_EQ(*exported, dir / "view" / (FormatTimeStamp(kMoment) + "VRKREP_report(2).pdf"));
    EXPECT_EQ(fixture::ReadFile(*exported), "%PDF-1.4 preview");
    EXPECT_EQ(fixture::ReadFile(taken), "an earlier export");
    EXPECT_EQ(view.Opened(), std::vector<fs::path>{*exported});
    // Nothing else: no part file is left beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "view"), fs::directory_iterator()), 2);
}

TEST_F(PreviewExportTest, CancelledOrNoFolderKeepsThePreview)
{
    EXPECT_FALSE(ExportPreviewCopy(page, view, Choosing(std::nullopt)).has_value());
    EXPECT_FALSE(ExportPreviewCopy(page, view, Choosing(dir / "missing")).has_value());
    fixture::WriteFile(dir / "file", "x");
    // A plain file in place of a folder is refused like a missing one.
    EXPECT_FALSE(ExportPreviewCopy(page, view, Choosing(dir / "file")).has_value());
    EXPECT_TRUE(fs::exists(page.m_strPreviewFile));
    EXPECT_TRUE(view.Opened().empty());
}
