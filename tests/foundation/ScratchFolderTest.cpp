/*
 * Exercises the life of the scratch folders on a real file system: creation, reuse, emptying,
 * removal and the sweep of leftovers at a start. Each scratch test first makes a TempRoot, which
 * must come before any call that looks up the temp folder, so that nothing outside the test's own
 * folder is touched. Several tests plant links, plain files or locked folders to show what must be
 * refused or left alone. The last test checks the help file's path against the folder of the
 * running executable.
 */
#include "app/HelpFile.h"
#include "jobs/ScratchFolder.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Points the system temp folder at a test folder for the life of the object.
class TempRoot {
public:
    // The test folder is a member, so it exists before TMPDIR is set and is destroyed only after
    // the destructor body has restored the variable. An unset and an empty TMPDIR are both kept as
    // an empty string, and both end up unset.
    TempRoot() : m_old(getenv("TMPDIR") ? getenv("TMPDIR") : "") { setenv("TMPDIR", m_dir.path().c_str(), 1); }
    ~TempRoot()
    {
        if (m_old.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", m_old.c_str(), 1);
    }
    const fs::path& path() const { return m_dir.path(); }

private:
    fixture::TempDir m_dir;
    std::string m_old;
};

}  // namespace

TEST(ScratchFolder, CreatedPrivateWithTrailingSeparator)
{
    TempRoot root;
    const fs::path folder = GetScratchFolder();
    // Compared as strings so that the trailing separator counts.
    EXPECT_EQ(folder.string(), (root.path() / "VarkPDFTm3").string() + "/");
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask drops the file type bits and leaves the permissions: everything for the owner,
    // nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(GetScratchFolder(), folder);  // existing folder is reused
}

TEST(ScratchFolder, RefusesNamesThatAreNotOwnRealFolders)
{
    TempRoot root;
    fixture::TempDir elsewhere;
    // The link leads to a real folder, so a check that follows links would accept it.
    fs::create_directory_symlink(elsewhere.path(), root.path() / "VarkPDFTm3");
    EXPECT_TRUE(GetScratchFolder().empty());
    // Removes the link itself, not the folder it points to, and frees the name for a plain file.
    fs::remove(root.path() / "VarkPDFTm3");
    fixture::WriteFile(root.path() / "VarkPDFTm3", "a file");
    EXPECT_TRUE(GetScratchFolder().empty());
}

TEST(ScratchFolder, EmptyFolderRemovesNestedContentButNotLinkTargets)
{
    TempRoot root;
    const fs::path folder = GetScratchFolder();
    fs::create_directories(folder / "a" / "b");
    fixture::WriteFile(folder / "a" / "b" / "deep.pdf", "x");
    fixture::WriteFile(folder / "Tmp1.pdf", "x");
    fixture::TempDir outside;
    fixture::WriteFile(outside / "keep.txt", "precious");
    // If emptying followed this link, it would delete keep.txt outside the scratch folder.
    fs::create_directory_symlink(outside.path(), folder / "link");

    EmptyFolder(folder);
    EXPECT_TRUE(fs::exists(folder));
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(fixture::ReadFile(outside / "keep.txt"), "precious");
}

TEST(ScratchFolder, ClearRemovesTheFolderAndToleratesItsAbsence)
{
    TempRoot root;
    ClearScratchFolder();  // not there yet: created and removed again, silently
    EXPECT_FALSE(fs::exists(root.path() / "VarkPDFTm3"));
    const fs::path folder = GetScratchFolder();
    fs::create_directories(folder / "x" / "y");
    fixture::WriteFile(folder / "x" / "y" / "f", "x");
    ClearScratchFolder();
    EXPECT_FALSE(fs::exists(root.path() / "VarkPDFTm3"));
}

TEST(ScratchFolder, UndeletableFileSurvivesWithItsFolder)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root ignores directory permissions";
    TempRoot root;
    const fs::path folder = GetScratchFolder();
    fs::create_directories(folder / "locked");
    fixture::WriteFile(folder / "locked" / "f.pdf", "x");
    // Deleting a file needs write permission on its folder, so f.pdf cannot go, and neither can
    // the folders above it. Read and execute stay so that the file can still be looked up
    // afterwards.
    fs::permissions(folder / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    ClearScratchFolder();
    EXPECT_TRUE(fs::exists(folder / "locked" / "f.pdf"));
    // Gives write permission back so that the test folder can be deleted.
    fs::permissions(folder / "locked", fs::perms::owner_all);
}

// At a start, the scratch folders nothing holds go (a killed wizard's, a
// killed tool's); the one this process holds, and any other name, stay.
TEST(ScratchFolder, LeftoversGoAtStartButNotWhatARunningProcessHolds)
{
    TempRoot root;
    const fs::path held = GetScratchFolder();
    ASSERT_FALSE(held.empty());
    fixture::WriteFile(held / "thumbnail.png", "kept");
    // Made by hand under a tool folder's name, so no process holds it, as after a killed tool.
    fs::create_directories(root.path() / "pagewright-cli-Ab12Cd" / "thumbnails");
    fixture::WriteFile(root.path() / "pagewright-cli-Ab12Cd" / "thumbnails" / "image0.png", "left");
    // Kept in a named object to the end of the test, so the tool folder is still held when the
    // sweep runs.
    const WorkInProgress running = MakeToolScratchFolder();
    ASSERT_FALSE(running.path.empty());
    fs::create_directory(root.path() / "other");

    RemoveLeftoverScratchFolders();
    EXPECT_EQ(fixture::ReadFile(held / "thumbnail.png"), "kept");
    EXPECT_FALSE(fs::exists(root.path() / "pagewright-cli-Ab12Cd"));
    EXPECT_TRUE(fs::is_directory(running.path));
    EXPECT_TRUE(fs::is_directory(root.path() / "other"));

    // Cleared (Home, Back), the wizard's folder holds nothing of this process.
    ClearScratchFolder();
    // The same name as the held folder above, but made directly and not through GetScratchFolder,
    // so this time the sweep must take it.
    fs::create_directory(root.path() / "VarkPDFTm3");
    RemoveLeftoverScratchFolders();
    EXPECT_FALSE(fs::exists(root.path() / "VarkPDFTm3"));
    EXPECT_FALSE(GetScratchFolder().empty());
    ClearScratchFolder();
}

TEST(HelpFile, LiesBesideTheExecutable)
{
    const fs::path folder = ExecutableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(folder.string().ends_with("/"));
    // Holds only while the test program itself is called foundation_tests.
    EXPECT_TRUE(fs::exists(folder / "foundation_tests"));
    EXPECT_EQ(HelpFilePath(), folder / "Pagewright.html");
}
