// A file protected by a user password, through pagewright-cli: with the
// password from each place the tool reads it, with a wrong one, and without.
#include "tests/cli/CliRunner.h"
#include "tests/encryption/EncryptedFixtures.h"
#include "tests/fixtures/Oracles.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace fs = std::filesystem;

namespace {

// Used to encrypt the files, to open them, and to search the tool's output for a leak.
constexpr const char* kUserPassword = "user-pw";

// PAGEWRIGHT_PASSWORD for the tools started while the object lives.
class EnvironmentPassword {
public:
    // The tool inherits the variable when it is started, so the object has to exist before RunCli
    // is called. The destructor removes the variable instead of restoring an earlier value.
    explicit EnvironmentPassword(const std::string& value) { ::setenv("PAGEWRIGHT_PASSWORD", value.c_str(), 1); }
    ~EnvironmentPassword() { ::unsetenv("PAGEWRIGHT_PASSWORD"); }
};

}  // namespace

TEST(EncryptedCli, PasswordOpensTheFileAndItsLackIsNamed)
{
    // qpdf both makes the protected file and judges the result, so nothing can be tested without
    // it.
    if (!fixture::QpdfAvailable())
        GTEST_SKIP() << "qpdf is not installed";
    fixture::TempDir dir;
    fixture::PdfSpec spec;
    spec.pages = 4;
    fixture::WriteFile(dir / "plain.pdf", fixture::BuildPdf(spec).bytes);
    const fs::path source = dir / "protected.pdf";
    ASSERT_TRUE(fixture::Encrypt(dir / "plain.pdf", source, fixture::AllProtections().back(), kUserPassword, "owner"));
    // The line end is there on purpose: the file opens only if the tool does not take "\r\n" as
    // part of the password.
    fixture::WriteFile(dir / "password.txt", std::string(kUserPassword) + "\r\n");

    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string environment;   // PAGEWRIGHT_PASSWORD, when not empty
        bool opens;
        const char* message;       // what stderr says when it does not
    };
    // In the fourth case the environment holds a wrong password, so success proves that the option
    // wins. The message is read only for the cases that must fail, hence the empty strings in the
    // others.
    const Case cases[] = {
        {"--password", {"--password", kUserPassword}, "", true, ""},
        {"--password-file", {"--password-file", (dir / "password.txt").string()}, "", true, ""},
        {"environment", {}, kUserPassword, true, ""},
        {"option before environment", {"--password=" + std::string(kUserPassword)}, "wrong", true, ""},
        {"no password", {}, "", false, "the file is password-protected: objects inside its compressed streams "
                                        "need the password"},
        {"wrong password", {"--password", "wrong"}, "", false, "the password given does not open the file"},
    };
    for (const char* mode : {"standard", "advanced"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(mode) + ", " + c.name);
            // Mode and case name make each output distinct, so a run cannot pass on a file left by
            // an earlier one.
            const fs::path output = dir / (std::string(mode) + "-" + c.name + ".pdf");
            const fs::path report = dir / "report.jsonl";
            std::vector<std::string> arguments = {"repair", "--mode", mode, "--report", report.string()};
            arguments.insert(arguments.end(), c.options.begin(), c.options.end());
            arguments.insert(arguments.end(), {source.string(), output.string()});
            // Created only for cases that set the variable, and destroyed at the end of each
            // round, so the next case does not inherit the password.
            std::optional<EnvironmentPassword> environment;
            if (!c.environment.empty())
                environment.emplace(c.environment);
            const CliResult result = RunCli(arguments);
            // Checked before the cases part ways, so neither a success nor a failure may print the
            // real password.
            EXPECT_EQ(result.out.find(kUserPassword), std::string::npos);
            EXPECT_EQ(result.err.find(kUserPassword), std::string::npos);
            if (!c.opens) {
                EXPECT_EQ(result.exitCode, 1);
                EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
                // A failed repair has no output to inspect, so the qpdf checks are left to the
                // cases that open.
                continue;
            }
            ASSERT_EQ(result.exitCode, 0) << result.err;
            EXPECT_NE(fixture::ReadFile(report).find("\"encrypted\":true"), std::string::npos);
            const fixture::ToolResult check = fixture::RunTool(
                {QPDF_EXECUTABLE, std::string("--password=") + kUserPassword, "--check", output.string()});
            EXPECT_TRUE(fixture::QpdfCheckClean(check)) << check.output;
            // The repaired file must still be protected, and by the same user password: qpdf says
            // which of the two passwords it was given.
            EXPECT_NE(check.output.find("Supplied password is user password"), std::string::npos) << check.output;
            const fixture::ToolResult pages = fixture::RunTool(
                {QPDF_EXECUTABLE, std::string("--password=") + kUserPassword, "--show-npages", output.string()});
            EXPECT_EQ(pages.output, std::to_string(spec.pages) + "\n");
            // The counterpart of the check above: without a password, qpdf must not get a page
            // count, so the repair has not dropped the protection.
            EXPECT_EQ(fixture::QpdfPageCount(output), std::nullopt) << "opens without its password";
        }
    }
}

TEST(EncryptedCli, PasswordOptionsAreCheckedBeforeAnyWork)
{
    fixture::TempDir dir;
    // This file is not encrypted, so a refusal below can only come from the options themselves.
    fixture::WriteFile(dir / "plain.pdf", fixture::BuildPdf(fixture::PdfSpec{}).bytes);
    const std::string source = (dir / "plain.pdf").string();
    const std::string output = (dir / "out.pdf").string();
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    // The first case names the source as password file because it exists: the complaint must be
    // about giving both options, not about an unreadable file. In the last one the option ends the
    // line and has no value to take.
    const Case cases[] = {
        {{"repair", "--password", "a", "--password-file", source, source, output}, "either --password or"},
        {{"repair", "--password-file", (dir / "missing.txt").string(), source, output}, "cannot be read"},
        {{"repair", source, output, "--password"}, "--password takes a password"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const CliResult result = RunCli(c.arguments);
        // Status 2 marks wrong usage, and the missing output shows that the repair did not go
        // ahead.
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(output));
    }
}

TEST(EncryptedCli, PreviewRendersWithThePasswordAndNamesItsLack)
{
    if (!fixture::QpdfAvailable())
        GTEST_SKIP() << "qpdf is not installed";
    fixture::TempDir dir;
    fixture::PdfSpec spec;
    spec.pages = 3;
    fixture::WriteFile(dir / "plain.pdf", fixture::BuildPdf(spec).bytes);
    const fs::path source = dir / "protected.pdf";
    ASSERT_TRUE(fixture::Encrypt(dir / "plain.pdf", source, fixture::AllProtections()[2], kUserPassword, "owner"));

    const CliResult opened = RunCli({"preview", "--password", kUserPassword, source.string(), (dir / "with").string()});
    EXPECT_EQ(opened.exitCode, 0) << opened.err;
    // One thumbnail per page, so the output is "3" and a newline.
    EXPECT_EQ(opened.out, std::to_string(spec.pages) + "\n");

    // The same file without the password: the run must fail and give the reason, not just print a
    // smaller count.
    const CliResult locked = RunCli({"preview", source.string(), (dir / "without").string()});
    EXPECT_EQ(locked.exitCode, 1);
    EXPECT_NE(locked.err.find("The preview is incomplete: the file is password-protected"), std::string::npos)
        << locked.err;
}
