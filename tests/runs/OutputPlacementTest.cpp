/*
 * Checks that output is moved to its final name without replacing what already stands there. Work
 * starts under a hidden temporary name, from MakeSaveFolder for a folder or MakePartFile for a
 * file, and is then placed under the plain name or the first free number from 2 on. Each test
 * works in a temporary folder of its own and looks at the disk afterwards.
 */
#include "jobs/OutputNaming.h"
#include "jobs/OutputPlacement.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>

namespace fs = std::filesystem;

namespace {

constexpr const char* kStamp = "Dec-14-2026(01-27-02-PM)";

}  // namespace

TEST(PlaceFolderWithoutReplacing, TakesTheFirstNameThatDoesNotExist)
{
    fixture::TempDir dir;
    const std::string destination = WithTrailingSeparator(dir.path().string());
    const fs::path plain = dir / "DEC-14-2026(01-27-02-PM)REPORT.PDF";
    // Makes, fills and places one folder. The working folder must be gone afterwards, since
    // placing moves it; the returned path is the name it got.
    const auto place = [&destination](const std::string& content) {
        std::string problem;
        const WorkInProgress work = MakeSaveFolder(destination, problem);
        EXPECT_TRUE(std::regex_match(work.path.filename().string(), std::regex("\\.pagewright-saving-[A-Za-z0-9]{6}")));
        fixture::WriteFile(work.path / "report.pdf", content);
        const Placement placed = PlaceFolderWithoutReplacing(work.path, destination, kStamp, "report.pdf");
        EXPECT_FALSE(fs::exists(work.path));
        return placed.path;
    };

    EXPECT_EQ(place("first"), plain.string() + "/");
    // A file, or an empty folder, standing at the next name is passed over, never touched.
    fixture::WriteFile(plain.string() + "(2)", "kept");
    // A plain POSIX rename would silently replace an empty folder, so the one at (3) must push the
    // next save on to (4).
    fs::create_directory(plain.string() + "(3)");
    EXPECT_EQ(place("fourth"), plain.string() + "(4)/");
    EXPECT_EQ(fixture::ReadFile(plain / "report.pdf"), "first");
    EXPECT_EQ(fixture::ReadFile(plain.string() + "(4)/report.pdf"), "fourth");
    EXPECT_EQ(fixture::ReadFile(plain.string() + "(2)"), "kept");
    EXPECT_TRUE(fs::is_empty(plain.string() + "(3)"));

    std::string problem;
    EXPECT_TRUE(MakeSaveFolder(destination + "missing/", problem).path.empty());
    EXPECT_NE(problem.find("could not be created in "), std::string::npos) << problem;
}

TEST(PlaceWithoutReplacing, MovesThePartToAFreeNameOnly)
{
    fixture::TempDir dir;
    const fs::path output = dir / "report.pdf";
    const auto place = [&output](const std::string& content) {
        const fs::path part = MakePartFile(output).path;
        fixture::WriteFile(part, content);
        const Placement placed = PlaceWithoutReplacing(part, output);
        EXPECT_FALSE(fs::exists(part));
        return placed.path;
    };
    EXPECT_EQ(place("first"), output);
    EXPECT_EQ(place("second"), dir / "report(2).pdf");
    EXPECT_EQ(place("third"), dir / "report(3).pdf");
    EXPECT_EQ(fixture::ReadFile(output), "first");
    EXPECT_EQ(fixture::ReadFile(dir / "report(2).pdf"), "second");

    // A symbolic link holds its name too, even one that points nowhere.
    fs::create_symlink(dir / "nowhere", dir / "scan.pdf");
    // fs::exists follows links and reports false for this one, so a check built on it would take
    // the name as free; writing through the link would create the file nowhere.
    const fs::path part = MakePartFile(dir / "scan.pdf").path;
    EXPECT_EQ(PlaceWithoutReplacing(part, dir / "scan.pdf").path, dir / "scan(2).pdf");
    EXPECT_TRUE(fs::is_symlink(dir / "scan.pdf"));
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

TEST(PlaceWithoutReplacing, FailureKeepsThePartAndSaysWhy)
{
    fixture::TempDir dir;
    // The target folder below is missing, so placing fails. The part must outlive that, or the
    // output would be lost.
    const fs::path part = MakePartFile(dir / "report.pdf").path;
    const Placement placed = PlaceWithoutReplacing(part, dir / "missing" / "report.pdf");
    EXPECT_TRUE(placed.path.empty());
    EXPECT_NE(placed.problem.find("could not be written"), std::string::npos) << placed.problem;
    EXPECT_TRUE(fs::exists(part));
}

TEST(MakePartFile, HiddenBesideTheOutputWithTheUsualPermissions)
{
    fixture::TempDir dir;
    const WorkInProgress firstPart = MakePartFile(dir / "report.pdf");
    const WorkInProgress secondPart = MakePartFile(dir / "report.pdf");
    const fs::path& first = firstPart.path;
    const fs::path& second = secondPart.path;
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(first.parent_path(), dir.path());
    EXPECT_TRUE(std::regex_match(first.filename().string(), std::regex("\\.report\\.pdf\\.pagewright-part-[A-Za-z0-9]{6}")));
    EXPECT_EQ(fs::file_size(first), 0u);

    // The same permissions as a file any program creates in that folder.
    fixture::WriteFile(dir / "plain", "");
    // The function stat hides the type of the same name, hence the keyword struct.
    struct stat part {};
    struct stat plain {};
    ASSERT_EQ(::stat(first.c_str(), &part), 0);
    ASSERT_EQ(::stat((dir / "plain").c_str(), &plain), 0);
    // The mask 07777 drops the file type and keeps the permission bits. With a umask of 022 an
    // ordinary file gets 0644, while mkstemp alone would give 0600.
    EXPECT_EQ(part.st_mode & 07777, plain.st_mode & 07777);
    EXPECT_TRUE(MakePartFile(dir / "missing" / "report.pdf").path.empty());
}
