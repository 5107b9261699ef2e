#include "jobs/OutputPlacement.h"

#include "jobs/OutputNaming.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace fs = std::filesystem;

namespace {

// Far more copies than one destination sees; ends the search in a full folder.
constexpr int kMostCopies = 10000;

// Renames without replacing: 0, or the errno (EEXIST when the name is taken).
int MoveIfFree(const fs::path& from, const fs::path& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // The file system has no such rename: a hard link fails on a taken name too.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP)
        return errno;
    // Nor hard links: reserve the name first; the rename then only replaces
    // the empty file made here.
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    ::close(fd);
    if (::rename(from.c_str(), to.c_str()) == 0)
        return 0;
    const int error = errno;
    ::unlink(to.c_str());
    return error;
}

// Renames a folder without replacing: 0, or the errno (EEXIST or ENOTEMPTY
// when the name is taken).
int MoveFolderIfFree(const fs::path& from, const fs::path& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // The file system has no such rename: reserve the name with an empty
    // folder, which a rename may replace and another save cannot make.
    if (::mkdir(to.c_str(), 0700) != 0)
        return errno;
    if (::rename(from.c_str(), to.c_str()) == 0)
        return 0;
    const int error = errno;
    ::rmdir(to.c_str());
    return error;
}

constexpr size_t kSuffixLength = 6;

// Six random letters and digits for a new hidden name.
std::string RandomSuffix()
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<size_t> letter(0, sizeof kLetters - 2);
    std::string suffix(kSuffixLength, ' ');
    for (char& c : suffix)
        c = kLetters[letter(random)];
    return suffix;
}

}  // namespace

WorkInProgress MakeSaveFolder(const std::string& destination, std::string& problem)
{
    const fs::path folder = destination.empty() ? fs::path(".") : fs::path(destination);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path work = folder / (kSaveFolderPrefix + RandomSuffix());
        if (::mkdir(work.c_str(), 0777) != 0) {
            if (errno == EEXIST)
                continue;
            problem = "the output folder could not be created in " + folder.string() + ": " + std::strerror(errno);
            return {};
        }
        if (ProcessClaim claim = ProcessClaim::Take(work); claim.IsHeld())
            return {work, std::move(claim)};
    }
    problem = "the output folder could not be created in " + folder.string();
    return {};
}

Placement PlaceFolderWithoutReplacing(const fs::path& work, const std::string& destination, const std::string& stamp,
                                      const std::string& name)
{
    for (int copy = 1; copy <= kMostCopies; ++copy) {
        const std::string folder = OutputFolderFor(destination, stamp, name, copy);
        const fs::path target = fs::path(folder).parent_path();
        const int error = MoveFolderIfFree(work, target);
        if (error == 0)
            return {folder, {}};
        if (error != EEXIST && error != ENOTEMPTY)
            return {{}, "the output folder " + folder + " could not be created: " + std::strerror(error)};
    }
    return {{}, "every name for the output folder " + OutputFolderFor(destination, stamp, name) + " is taken"};
}

WorkInProgress MakePartFile(const fs::path& output)
{
    const fs::path folder = output.parent_path().empty() ? fs::path(".") : output.parent_path();
    const size_t marks = 1 + std::strlen(kPartFileMarker) + kSuffixLength;
    const std::string name = FittedName(output.filename().native(), kLongestFileName - marks);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path part = folder / ("." + name + kPartFileMarker + RandomSuffix());
        // Mode 0666 through the umask, as any newly created file: mkstemp's
        // 0600 would carry over to the finished file, and changing the umask
        // would touch every thread of the process.
        const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return {};
        ::close(fd);
        if (ProcessClaim claim = ProcessClaim::Take(part); claim.IsHeld())
            return {part, std::move(claim)};
    }
    errno = EEXIST;
    return {};
}

Placement PlaceWithoutReplacing(const fs::path& part, const fs::path& output)
{
    const std::string name = output.filename().native();
    for (int copy = 1; copy <= kMostCopies; ++copy) {
        const fs::path target = output.parent_path() / NumberedFileName(name, copy);
        const int error = MoveIfFree(part, target);
        if (error == 0)
            return {target, {}};
        if (error != EEXIST)
            return {{}, output.string() + " could not be written: " + std::strerror(error)};
    }
    return {{}, "every name for " + output.string() + " is taken"};
}
