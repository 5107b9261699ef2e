/*
 * Checks how the wizard's arguments are sorted into an action, files to open and messages about
 * what was left out. Reading never fails as a whole: an unusable argument only adds a message, and
 * the usable files still open. The file test works on real files, since existence decides where an
 * argument goes.
 */
#include "app/WizardCommandLine.h"

#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using Action = WizardCommandLine::Action;

// The first of the two options wins, so "--version --help" gives the version. After "--" nothing
// is read as an option, so "--help" there leaves the action at Run.
TEST(WizardCommandLine, HelpAndVersionAreAnsweredWhereverTheyStand)
{
    const struct {
        std::vector<std::string> arguments;
        Action action;
    } cases[] = {
        {{"--help"}, Action::Help},
        {{"-h"}, Action::Help},
        {{"a.pdf", "--help"}, Action::Help},
        {{"--version"}, Action::Version},
        {{"--version", "--help"}, Action::Version},
        {{"--", "--help"}, Action::Run},
        {{}, Action::Run},
    };
    for (const auto& c : cases) {
        // back() must not be called on an empty list, so that case gets a name of its own.
        SCOPED_TRACE(c.arguments.empty() ? std::string("(none)") : c.arguments.back());
        EXPECT_EQ(ReadWizardCommandLine(c.arguments).action, c.action);
    }
    EXPECT_TRUE(WizardUsageText().starts_with("usage: pagewright [FILE...]\n"));
    EXPECT_EQ(WizardVersionText(), std::string("pagewright ") + PAGEWRIGHT_VERSION + "\n");
}

TEST(WizardCommandLine, OnlyExistingFilesAreOpenedAndTheRestIsNamed)
{
    fixture::TempDir dir;
    const std::filesystem::path file = dir / "a.pdf";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // arguments are read.
    std::ofstream(file) << "%PDF-1.4";
    const std::filesystem::path dash = dir / "-dash.pdf";
    std::ofstream(dash) << "%PDF-1.4";

    const WizardCommandLine line = ReadWizardCommandLine(
        {file.string(), (dir / "missing.pdf").string(), dir.path().string(), "--frobnicate", "", "--",
         dash.string()});
    EXPECT_EQ(line.action, Action::Run);
    EXPECT_EQ(line.files, (std::vector<std::filesystem::path>{file, dash}));
    // Four arguments are reported, in the order given; "--" is neither a file nor a complaint.
    ASSERT_EQ(line.ignored.size(), 4u);
    EXPECT_EQ(line.ignored[0], (dir / "missing.pdf").string() + ": no such file, left out");
    EXPECT_EQ(line.ignored[1], dir.path().string() + ": not a file, left out");
    EXPECT_EQ(line.ignored[2], "--frobnicate: unknown option, left out");
    // An empty argument is reported too, with nothing before the colon.
    EXPECT_EQ(line.ignored[3], ": no such file, left out");
}

}  // namespace
