/*
 * Checks how output names are built from a moment, a source path and a destination: stamps, save
 * folders and files, exports, and extracted images and text. The checks compare strings, except
 * those for temporary names, which are created on disk. Tests that format a stamp use UtcTime,
 * which switches the process to UTC and puts the old zone back; the others pass a stamp as
 * finished text.
 */
#include "jobs/OutputNaming.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <regex>

namespace fs = std::filesystem;

namespace {

// Local time is UTC while a test runs, so stamps can be spelled out.
class UtcTime : public ::testing::Test {
protected:
    // getenv points into the environment, which setenv may change, so the value is copied first.
    // m_hadTz keeps an unset TZ apart from an empty one, because TearDown must unset the first and
    // restore the second.
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        m_oldTz = tz != nullptr ? tz : "";
        m_hadTz = tz != nullptr;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override
    {
        if (m_hadTz)
            setenv("TZ", m_oldTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    // struct tm counts years from 1900 and months from 0, so December 2026 becomes 126 and 11.
    // timegm reads the fields as UTC whatever TZ says.
    static std::time_t At(int year, int month, int day, int hour, int minute, int second)
    {
        struct tm t {};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = hour;
        t.tm_min = minute;
        t.tm_sec = second;
        return timegm(&t);
    }

private:
    std::string m_oldTz;
    bool m_hadTz = false;
};

}  // namespace

TEST_F(UtcTime, StampKeepsLeadingZerosAndUpperCaseHalfOfDay)
{
    EXPECT_EQ(FormatTimeStamp(At(2026, 12, 14, 13, 27, 2)), "Dec-14-2026(01-27-02-PM)");
    EXPECT_EQ(FormatTimeStamp(At(2027, 1, 7, 5, 3, 9)), "Jan-07-2027(05-03-09-AM)");
    // On the twelve-hour clock hour 0 is 12 AM and hour 12 is 12 PM, while 13 becomes 01 PM.
    EXPECT_EQ(FormatTimeStamp(At(2026, 3, 1, 0, 0, 0)), "Mar-01-2026(12-00-00-AM)");
    EXPECT_EQ(FormatTimeStamp(At(2026, 3, 1, 12, 0, 0)), "Mar-01-2026(12-00-00-PM)");
}

TEST_F(UtcTime, StampStaysEnglishUnderAnotherLocale)
{
    // A Qt program sets the locale from the environment; the names must not follow it.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // A failed setlocale changes nothing, so French is tried only when German is missing, and the
    // skip has no locale to restore.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr && std::setlocale(LC_ALL, "fr_FR.UTF-8") == nullptr)
        GTEST_SKIP() << "no second locale installed";
    const std::string stamp = FormatTimeStamp(At(2026, 12, 14, 13, 27, 2));
    // Restored before the check, and from a copy, because a later setlocale may overwrite the
    // string an earlier call returned.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(stamp, "Dec-14-2026(01-27-02-PM)");
}

TEST_F(UtcTime, SaveNamesOfTheExample)
{
    const std::string stamp = FormatTimeStamp(At(2026, 12, 14, 13, 27, 2));
    const std::string name = FileNameOf("/Docs/report.pdf");
    EXPECT_EQ(name, "report.pdf");
    const std::string folder = OutputFolderFor(SaveDestination(false, "/Out/", "/Docs/report.pdf"), stamp, name);
    // The folder name joins stamp and file name in capitals, while the file inside it and the
    // exported copy keep their letters.
    EXPECT_EQ(folder, "/Out/DEC-14-2026(01-27-02-PM)REPORT.PDF/");
    EXPECT_EQ(OutputFileFor(folder, name), "/Out/DEC-14-2026(01-27-02-PM)REPORT.PDF/report.pdf");
    EXPECT_EQ(ExportNameFor(WithTrailingSeparator("/View"), stamp, name), "/View/Dec-14-2026(01-27-02-PM)VRKREP_report.pdf");
}

// Copy 1 carries no number. From 2 on, a folder gets it after its whole name, a file before its
// last extension; the dot that starts .hidden begins no extension.
TEST(OutputNaming, NumberedCopies)
{
    EXPECT_EQ(OutputFolderFor("/Out/", "Dec-14-2026(01-27-02-PM)", "report.pdf", 1),
              "/Out/DEC-14-2026(01-27-02-PM)REPORT.PDF/");
    EXPECT_EQ(OutputFolderFor("/Out/", "Dec-14-2026(01-27-02-PM)", "report.pdf", 2),
              "/Out/DEC-14-2026(01-27-02-PM)REPORT.PDF(2)/");
    const std::pair<std::string, std::string> files[] = {
        {"report.pdf", "report(12).pdf"},
        {"notes", "notes(12)"},
        {".hidden", ".hidden(12)"},
        {"scan.2026.PDF", "scan.2026(12).PDF"},
    };
    for (const auto& [name, numbered] : files) {
        EXPECT_EQ(NumberedFileName(name, 1), name);
        EXPECT_EQ(NumberedFileName(name, 12), numbered);
    }
}

TEST(OutputNaming, OnlyTheNewFolderNameIsUpperCased)
{
    // A case-sensitive file system: the destination must keep its letters.
    EXPECT_EQ(OutputFolderFor("/home/ann/out/", "Dec-14-2026(01-27-02-PM)", "Bericht-ä.pdf"),
              "/home/ann/out/DEC-14-2026(01-27-02-PM)BERICHT-ä.PDF/");
}

TEST(OutputNaming, Destinations)
{
    struct Case {
        bool beside;
        std::string typed;
        std::string source;
        std::string expected;
    };
    const Case cases[] = {
        {false, "/Out", "/Docs/report.pdf", "/Out/"},
        {false, "/Out/", "/Docs/report.pdf", "/Out/"},        // no second separator
        {false, "", "/Docs/report.pdf", ""},                   // never the root folder
        {true, "/ignored", "/Docs/sub/report.pdf", "/Docs/sub/"},
        {true, "", "report.pdf", ""},                          // the current folder
        {true, "", "/report.pdf", "/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SaveDestination(c.beside, c.typed, c.source), c.expected) << c.typed << " " << c.source;
    EXPECT_EQ(FileNameOf("report.pdf"), "report.pdf");
    EXPECT_EQ(FileNameOf("/Docs/"), "");
}

// Image numbers are padded to four digits but not cut beyond them. A text name swaps .pdf, in
// small letters or capitals, for .txt; the other names get .txt appended.
TEST(OutputNaming, ExtractedFileNames)
{
    EXPECT_EQ(ImageFileName(0), "img-0000.png");
    EXPECT_EQ(ImageFileName(42), "img-0042.png");
    EXPECT_EQ(ImageFileName(123456), "img-123456.png");
    EXPECT_EQ(TextFileName("report.pdf"), "report.txt");
    EXPECT_EQ(TextFileName("report.PDF"), "report.txt");
    EXPECT_EQ(TextFileName("report"), "report.txt");
    EXPECT_EQ(TextFileName("notes.txt"), "notes.txt.txt");   // never the output file's own name
    EXPECT_EQ(TextFileName(".hidden"), ".hidden.txt");
}

TEST(OutputNaming, TemporaryNamesAreUniqueAndKeepTheFolder)
{
    fixture::TempDir dir;
    // A ".tmp" in the folder's name stays as it is: only the file's own extension is ".pdf".
    const fs::path folder = dir / "work.tmp";
    fs::create_directory(folder);
    // The call also creates the empty file, which holds the name, so a second call has to pick
    // another.
    const fs::path first = MakeTempPdfName(folder);
    const fs::path second = MakeTempPdfName(folder);
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(first.parent_path(), folder);
    EXPECT_TRUE(std::regex_match(first.filename().string(), std::regex("Tmp[A-Za-z0-9]{6}\\.pdf")));
    EXPECT_TRUE(fs::is_regular_file(first));
    EXPECT_EQ(fs::file_size(first), 0u);
    // A missing or unnamed folder gives an empty path instead of an exception.
    EXPECT_TRUE(MakeTempPdfName(dir / "missing").empty());
    EXPECT_TRUE(MakeTempPdfName("").empty());
}
