// File names in the tool's messages: printable names as they are, others
// quoted so that one name is one shell word on one line.
#include "jobs/QuotedName.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(QuotedName, PlainNamesStayAndOthersAreQuotedForTheShell)
{
    // Blanks inside a name and "$" need no quotes, but a blank at either end does. Neighbouring
    // bytes that need escaping share one $'...' piece, as in \377\376. A cut sequence (c3 alone)
    // and an overlong one (c0 af) are escaped as invalid UTF-8; c2 85 is valid, but encodes a
    // control character.
    const std::pair<std::string, std::string> cases[] = {
        {"/tmp/out/report-2.pdf", "/tmp/out/report-2.pdf"},
        {"/tmp/Übersicht (März) $HOME.pdf", "/tmp/Übersicht (März) $HOME.pdf"},
        {"DEC-15-2026(02-30-08-PM)REPORT.PDF/a b.pdf", "DEC-15-2026(02-30-08-PM)REPORT.PDF/a b.pdf"},
        {" lead.pdf", "' lead.pdf'"},
        {"trail.pdf ", "'trail.pdf '"},
        {"it's.pdf", "'it'\\''s.pdf'"},
        {"'", "\\'"},
        {"new\nline.pdf", "'new'$'\\n''line.pdf'"},
        {"\r\t\x1b.pdf", "$'\\r\\t\\033''.pdf'"},
        {"bad\xff\xfe.pdf", "'bad'$'\\377\\376''.pdf'"},
        {"cut\xc3", "'cut'$'\\303'"},
        {"over\xc0\xaflong", "'over'$'\\300\\257''long'"},
        {"c1\xc2\x85", "'c1'$'\\302\\205'"},
        {"", "''"},
    };
    for (const auto& [name, quoted] : cases)
        EXPECT_EQ(QuotedName(name), quoted) << name;
}

TEST(QuotedName, BashReadsTheNameBackByteForByte)
{
    if (std::system("command -v bash >/dev/null") != 0)
        GTEST_SKIP() << "no bash here";
    fixture::TempDir dir;
    for (const std::string name : {"new\nline\xff 'q'.pdf", "it's $(touch x) `y`*.pdf", "tab\there\\.pdf\x01"}) {
        // The quoted name is pasted into a script as a printf argument, so bash itself undoes the
        // quoting and writes the bytes to the file given as $1.
        fixture::WriteFile(dir / "echo.sh", "printf '%s' " + QuotedName(name) + " > \"$1\"\n");
        const std::string command = "bash " + (dir / "echo.sh").string() + " " + (dir / "name").string();
        ASSERT_EQ(std::system(command.c_str()), 0) << name;
        EXPECT_EQ(fixture::ReadFile(dir / "name"), name);
    }
    // One name holds "$(touch x)". If bash had run it, x would now exist in the working folder.
    EXPECT_FALSE(std::filesystem::exists("x"));
}
