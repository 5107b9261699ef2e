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

}  // namespace

Placement MakeOutputFolder(const std::string& destination, const std::string& stamp, const std::string& name)
{
    for (int copy = 1; copy <= kMostCopies; ++copy) {
        const std::string folder = OutputFolderFor(destination, stamp, name, copy);
        if (::mkdir(folder.c_str(), 0777) == 0)
            return {folder, {}};
        if (errno != EEXIST)
            return {{}, "the output folder " + folder + " could not be created: " + std::strerror(errno)};
    }
    return {{}, "every name for the output folder " + OutputFolderFor(destination, stamp, name) + " is taken"};
}

fs::path MakePartFile(const fs::path& output)
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const fs::path folder = output.parent_path().empty() ? fs::path(".") : output.parent_path();
    std::random_device random;
    std::uniform_int_distribution<size_t> letter(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix(6, ' ');
        for (char& c : suffix)
            c = kLetters[letter(random)];
        const fs::path part = folder / ("." + output.filename().native() + "." + suffix);
        // Mode 0666 through the umask, as any newly created file: mkstemp's
        // 0600 would carry over to the finished file, and changing the umask
        // would touch every thread of the process.
        const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return part;
        }
        if (errno != EEXIST)
            return {};
    }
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
