// The folder search that the list page and the tool's save share.
#include "jobs/PdfFileSearch.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

void Touch(const fs::path& file)
{
    // Folders that exist already are no error here.
    fs::create_directories(file.parent_path());
    fixture::WriteFile(file, "%PDF-1.4\n");
}

}  // namespace

TEST(FindPdfFiles, WalksTheTreeInSortedOrderWithoutEnteringLinkedFolders)
{
    fixture::TempDir dir;
    const fs::path root = dir / "tree";
    // Names must end in .pdf, whatever the case of the letters, so notes.txt, report.pdf.bak and
    // pdf are left out. The folder named.pdf is searched, not listed.
    for (const char* name : {"b.pdf", "A.PDF", "notes.txt", "report.pdf.bak", "pdf", "sub/deeper/c.Pdf", "sub/a.pdf",
                             "named.pdf/inside.pdf", "elsewhere/outside.pdf"})
        Touch((fs::path(name).parent_path() == "elsewhere" ? dir.path() : root) / name);
    fs::create_directory_symlink(dir / "elsewhere", root / "linked");   // a link out of the tree
    fs::create_directory_symlink(root, root / "sub" / "up");            // and one back into it
    fs::create_symlink(root / "b.pdf", root / "sub" / "link.pdf");       // a link to a file is the file
    fs::create_directory(root / "empty");

    const PdfFileSearch found = FindPdfFiles(root, [] { return true; });
    // Capitals sort before small letters, so A.PDF comes before b.pdf; a file in a subfolder takes
    // its place by path.
    const std::vector<fs::path> expected = {root / "A.PDF", root / "b.pdf", root / "named.pdf" / "inside.pdf",
                                            root / "sub" / "a.pdf", root / "sub" / "deeper" / "c.Pdf",
                                            root / "sub" / "link.pdf"};
    EXPECT_EQ(found.files, expected);
    EXPECT_TRUE(found.unreadable.empty());
}

TEST(FindPdfFiles, EndsWhenToldToStop)
{
    fixture::TempDir dir;
    for (int i = 0; i < 20; ++i)
        Touch(dir / ("f" + std::to_string(i) + ".pdf"));
    int asked = 0;
    // The callback answers yes 25 times and then stops the search. With 20 files, finding fewer
    // means that the search asks more often than once a file.
    const PdfFileSearch found = FindPdfFiles(dir.path(), [&asked] { return ++asked <= 25; });
    EXPECT_LT(found.files.size(), 20u);
    // A no to the first question leaves the list empty.
    EXPECT_TRUE(FindPdfFiles(dir.path(), [] { return false; }).files.empty());
}
