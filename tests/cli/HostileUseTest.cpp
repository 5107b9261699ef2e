// pagewright-cli against hostile use: special files where it writes, links,
// stop signals other than Ctrl+C, names that are not UTF-8 or hold line
// breaks. Each case checks the exit status and that nothing is written, or
// left, where it should not be.
#include "tests/cli/CliRunner.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/runs/RunTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace fs = std::filesystem;

namespace {

// Binding a Unix socket creates its file at the given path, and closing the descriptor does not
// remove that file. The result is a socket entry that nothing listens on. Returns false when bind
// fails, for example because the name is already taken.
bool MakeSocket(const fs::path& file)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // strncpy adds no terminator when the name fills the bound, so the copy stops one byte short
    // of the array and the zeroed address supplies the null.
    std::strncpy(address.sun_path, file.c_str(), sizeof address.sun_path - 1);
    const bool made = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return made;
}

// The parameter is the value passed to --mode. Each test and mode gets a fixture object of its
// own, and with it a new temporary folder, so nothing carries over between runs.
class HostileUse : public ::testing::TestWithParam<std::string> {
protected:
    fixture::TempDir dir;
};

}  // namespace

TEST_P(HostileUse, SpecialFilesWhereTheToolWritesAreRefusedUntouched)
{
    const fs::path source = runtest::WriteThreePagesTwoImages(dir / "report.pdf");
    fs::create_directory(dir / "out");
    const fs::path out = dir / "out";
    // No process holds the other end of this FIFO, so a run that simply opened it for writing
    // would wait for a reader. The tool has to learn the kind of file first.
    ASSERT_EQ(mkfifo((out / "fifo").c_str(), 0600), 0);
    ASSERT_TRUE(MakeSocket(out / "socket"));
    fs::create_directory(out / "folder");
    // Relative targets resolve against the folder holding the link. link-to-link leads to
    // link-to-fifo and then to fifo, so the expected reason names the kind of file at the end of
    // the chain.
    fs::create_symlink("fifo", out / "link-to-fifo");
    fs::create_symlink("link-to-fifo", out / "link-to-link");
    // A device node of its own (a copy of /dev/null's numbers) when allowed.
    const bool device = mknod((out / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;

    // The reason is only the middle of the message: the output path goes before it, and the loop
    // below picks the ending that fits.
    struct Case {
        fs::path output;
        std::string reason;
    };
    std::vector<Case> cases = {
        {out / "fifo", "is a FIFO, not a regular file"},
        {out / "socket", "is a socket, not a regular file"},
        {out / "folder", "is a folder"},
        {out / "link-to-fifo", "links to a FIFO, not a regular file"},
        {out / "link-to-link", "links to a FIFO, not a regular file"},
    };
    if (device)
        cases.push_back({out / "null", "is a device, not a regular file"});
    // Taken after every special file exists, the optional device included, so that a later
    // difference can only come from the runs.
    const std::vector<std::string> before = Names(out);
    for (const auto& [output, reason] : cases) {
        const CliResult result = RunCli({"repair", "--mode", GetParam(), source.string(), output.string()});
        // Status 2 marks an output that is refused, while a source that cannot be repaired gives
        // 1, as in PreviewFailsLikeRepairOnWhatItCannotUse.
        EXPECT_EQ(result.exitCode, 2) << output;
        // The whole error text is compared, so no further line may appear. For the FIFO it is the
        // path, then "is a FIFO, not a regular file; only a regular file is replaced"; for the
        // folder the ending is "; name the output file".
        EXPECT_EQ(result.err, "pagewright-cli: " + output.string() + ": " + reason +
                                  (reason.starts_with("is a folder") ? "; name the output file\n"
                                                                      : "; only a regular file is replaced\n"))
            << result.err;
        EXPECT_TRUE(result.out.empty());
    }
    EXPECT_EQ(Names(out), before);
    // The list of names would look the same if a regular file had been renamed over one of these,
    // so the kinds are checked as well.
    EXPECT_TRUE(fs::is_fifo(out / "fifo"));
    EXPECT_TRUE(fs::is_socket(out / "socket"));
    EXPECT_TRUE(!device || fs::is_character_file(out / "null"));

    // The same for the folders of preview and save.
    for (const fs::path& special : {out / "fifo", out / "socket"}) {
        const CliResult preview = RunCli({"preview", "--mode", GetParam(), source.string(), special.string()});
        EXPECT_EQ(preview.exitCode, 2);
        EXPECT_EQ(preview.err, "pagewright-cli: " + special.string() + ": is not a folder\n");
        const CliResult save = RunCli({"save", "--mode", GetParam(), "--dest", special.string(), source.string()});
        EXPECT_EQ(save.exitCode, 2);
        EXPECT_EQ(save.err, "pagewright-cli: " + special.string() + ": is not a folder\n");
    }
    EXPECT_EQ(Names(out), before);
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"out", "report.pdf"}));
}

TEST_P(HostileUse, LinksAtTheOutputAreFollowedToTheFileTheyName)
{
    const fs::path source = runtest::WriteThreePagesTwoImages(dir / "report.pdf");
    fs::create_directory(dir / "links");
    fs::create_directory(dir / "real");
    fixture::WriteFile(dir / "real" / "kept.pdf", "earlier result");
    // Three shapes of link to a file: a relative one to an existing file, an absolute one whose
    // target does not exist yet, and one that passes through the first. into-real is a link to a
    // folder, used as the parent of the output.
    fs::create_symlink("../real/kept.pdf", dir / "links" / "existing.pdf");
    fs::create_symlink(dir / "real" / "new.pdf", dir / "links" / "dangling.pdf");
    fs::create_symlink("existing.pdf", dir / "links" / "chain.pdf");
    fs::create_symlink(dir / "real", dir / "into-real");
    // Held open so that its inode number cannot be reused by the new file.
    const int keptFd = open((dir / "real" / "kept.pdf").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(keptFd, 0);
    struct stat kept {};
    ASSERT_EQ(fstat(keptFd, &kept), 0);

    // Each pair holds the output as given to the tool and the file that must receive the result.
    // existing.pdf and chain.pdf both end at kept.pdf, so that file is replaced twice.
    const std::pair<fs::path, fs::path> cases[] = {
        {dir / "links" / "existing.pdf", dir / "real" / "kept.pdf"},
        {dir / "links" / "dangling.pdf", dir / "real" / "new.pdf"},
        {dir / "links" / "chain.pdf", dir / "real" / "kept.pdf"},
        {dir / "into-real" / "third.pdf", dir / "real" / "third.pdf"},
    };
    for (const auto& [output, written] : cases) {
        const CliResult result = RunCli({"repair", "--mode", GetParam(), source.string(), output.string()});
        EXPECT_EQ(result.exitCode, 0) << output << result.err;
        // The line names the path the caller gave, not the file the link led to.
        EXPECT_EQ(result.out, "Repaired: " + output.string() + "\n");
        EXPECT_EQ(runtest::PageCount(written), 3) << written;
    }
    // The links are still links, the file they name was replaced by a rename
    // (a new inode), and no part file is left in either folder.
    for (const char* link : {"existing.pdf", "dangling.pdf", "chain.pdf"})
        EXPECT_TRUE(fs::is_symlink(dir / "links" / link)) << link;
    // stat follows the path as it is now, while kept describes the file that was opened before the
    // first run.
    struct stat info {};
    ASSERT_EQ(stat((dir / "real" / "kept.pdf").c_str(), &info), 0);
    EXPECT_NE(info.st_ino, kept.st_ino);
    close(keptFd);
    EXPECT_EQ(Names(dir / "links"), (std::vector<std::string>{"chain.pdf", "dangling.pdf", "existing.pdf"}));
    // This list has to be checked before the preview below, which puts its images into the same
    // real folder.
    EXPECT_EQ(Names(dir / "real"), (std::vector<std::string>{"kept.pdf", "new.pdf", "third.pdf"}));

    // Preview and save follow a link to a folder the same way.
    const CliResult preview = RunCli({"preview", "--mode", GetParam(), source.string(), (dir / "into-real").string()});
    EXPECT_EQ(preview.exitCode, 0) << preview.err;
    EXPECT_TRUE(fs::is_regular_file(dir / "real" / "Image0.png"));
    const CliResult save = RunCli({"save", "--mode", GetParam(), "--dest", (dir / "into-real").string(), source.string()});
    EXPECT_EQ(save.exitCode, 0) << save.err;
    EXPECT_TRUE(fs::is_symlink(dir / "into-real"));
}

TEST_P(HostileUse, TerminationAndHangupStopLikeCtrlCAndLeaveNothing)
{
    const fs::path source = runtest::WriteThreePagesTwoImages(dir / "report.pdf");
    fs::create_directory(dir / "tmp");
    const ScopedTempDir temp(dir / "tmp");
    // Builds the condition that RunCliSignalledWhen waits for: true once the folder holds a name
    // with the given start. The inner lambda copies both arguments because it outlives this call.
    // A folder that cannot be opened counts as having no entry, since the error goes to the
    // error_code and is not thrown.
    auto hasEntryIn = [](const fs::path& folder, const std::string& start) {
        return [folder, start] {
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(folder, error))
                if (entry.path().filename().string().starts_with(start))
                    return true;
            return false;
        };
    };
    // The expected status is 128 plus the signal number: on Linux 143 for SIGTERM, 129 for SIGHUP
    // and 130 for SIGINT.
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        // Signalled once its part file exists.
        const CliResult repair = RunCliSignalledWhen(
            {"--verbose", "repair", "--mode", GetParam(), source.string(), (dir / "out.pdf").string()}, hasEntryIn(dir.path(), ".out.pdf."),
            {signal});
        EXPECT_EQ(repair.exitCode, 128 + signal) << repair.err;
        EXPECT_NE(repair.err.find("report.pdf: not repaired: stopped\n"), std::string::npos) << repair.err;
        EXPECT_TRUE(repair.out.empty());
        EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"report.pdf", "tmp"}));

        // Signalled once its scratch folder exists.
        const CliResult preview = RunCliSignalledWhen(
            {"--verbose", "preview", "--mode", GetParam(), source.string(), (dir / "thumbs").string()},
            hasEntryIn(dir / "tmp", "pagewright-cli-"), {signal});
        EXPECT_EQ(preview.exitCode, 128 + signal) << preview.err;
        EXPECT_NE(preview.err.find("report.pdf: stopped"), std::string::npos) << preview.err;
        EXPECT_TRUE(fs::is_empty(dir / "tmp"));
        // The preview made this folder itself. After a stop it remains, but must be empty.
        EXPECT_TRUE(fs::is_empty(dir / "thumbs"));
        // Without this the next round would find thumbs in the list of names checked after its
        // repair.
        fs::remove(dir / "thumbs");
    }

    // A second signal quits at once, and still takes the part file with it.
    // Two different signals, so that neither can merge into the other.
    const CliResult twice = RunCliSignalledWhen(
        {"--verbose", "repair", "--mode", GetParam(), source.string(), (dir / "out.pdf").string()}, hasEntryIn(dir.path(), ".out.pdf."),
        {SIGTERM, SIGHUP});
    // Either of the two signals may decide the status, so both 143 and 129 are accepted.
    EXPECT_TRUE(twice.exitCode == 128 + SIGTERM || twice.exitCode == 128 + SIGHUP) << twice.exitCode;
    EXPECT_TRUE(twice.out.empty());
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"report.pdf", "tmp"}));

    // A hangup that the caller ignores (nohup) does not stop the run.
    const CliResult ignored = RunCliSignalledWhen(
        {"--verbose", "repair", "--mode", GetParam(), source.string(), (dir / "out.pdf").string()}, hasEntryIn(dir.path(), ".out.pdf."),
        {SIGHUP}, [] { signal(SIGHUP, SIG_IGN); });
    EXPECT_EQ(ignored.exitCode, 0) << ignored.err;
    EXPECT_EQ(runtest::PageCount(dir / "out.pdf"), 3);
}

TEST_P(HostileUse, NamesThatAreNotUtf8OrHoldLineBreaksWork)
{
    // The byte 0xff never occurs in UTF-8, and the line break would split a message in two if it
    // were printed raw.
    const fs::path source = runtest::WriteThreePagesTwoImages(dir / "re\nport\xff.pdf");
    const fs::path temp = dir / "tmp\xfe";
    fs::create_directory(temp);
    const ScopedTempDir scoped(temp);

    const fs::path thumbs = dir / "thumbs\xff\n";
    const CliResult preview = RunCli({"preview", "--mode", GetParam(), source.string(), thumbs.string()});
    EXPECT_EQ(preview.exitCode, 0) << preview.err;
    // Three pages and two images make five pictures, numbered from 0 in the folder.
    EXPECT_EQ(preview.out, "5\n");
    EXPECT_EQ(Names(thumbs), (std::vector<std::string>{"Image0.png", "Image1.png", "Image2.png", "Image3.png", "Image4.png"}));
    EXPECT_TRUE(fs::is_empty(temp));

    const fs::path output = dir / "new\nline\xff.pdf";
    const CliResult repair = RunCli({"--verbose", "repair", "--mode", GetParam(), source.string(), output.string()});
    EXPECT_EQ(repair.exitCode, 0) << repair.err;
    // The path becomes one shell word made of joined pieces: plain text in single quotes, the line
    // break as $'\n' and the byte 0xff as $'\377', its value in octal.
    EXPECT_EQ(repair.out, "Repaired: '" + dir.path().string() + "/new'$'\\n''line'$'\\377''.pdf'\n");
    EXPECT_EQ(runtest::PageCount(output), 3);
    // Progress lines name the source on one line each.
    EXPECT_EQ(repair.err.find(source.string()), std::string::npos) << repair.err;
    EXPECT_NE(repair.err.find("'" + dir.path().string() + "/re'$'\\n''port'$'\\377''.pdf'\n"), std::string::npos)
        << repair.err;

    // Both the source and the destination hold a line break, so a single newline in the output
    // shows that the names were quoted and one file gave one line.
    const CliResult save = RunCli({"save", "--mode", GetParam(), "--dest", thumbs.string(), source.string()});
    EXPECT_EQ(save.exitCode, 0) << save.err;
    EXPECT_EQ(std::count(save.out.begin(), save.out.end(), '\n'), 1) << save.out;
}

TEST_P(HostileUse, PreviewFailsLikeRepairOnWhatItCannotUse)
{
    const fs::path letter = runtest::WriteNotPdf(dir / "letter.pdf");
    const CliResult repair = RunCli({"repair", "--mode", GetParam(), letter.string(), (dir / "out.pdf").string()});
    EXPECT_EQ(repair.exitCode, 1);
    const CliResult preview = RunCli({"preview", "--mode", GetParam(), letter.string(), (dir / "thumbs").string()});
    EXPECT_EQ(preview.exitCode, 1);
    EXPECT_EQ(preview.out, "0\n");
    // Whatever comes before the first message is cut off, but the rest must match to its end. The
    // wording is "not repaired" although the command is preview.
    EXPECT_EQ(preview.err.substr(preview.err.find("pagewright-cli: ")),
              "pagewright-cli: " + letter.string() + ": not repaired: not a PDF file: it holds no PDF header and no object\n");
    // is_empty throws for a missing path, so this also requires that the folder was created.
    EXPECT_TRUE(fs::is_empty(dir / "thumbs"));
}

// Every test above runs twice, once for each of these values of --mode.
INSTANTIATE_TEST_SUITE_P(Modes, HostileUse, ::testing::Values("standard", "advanced"));
