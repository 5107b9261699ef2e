/*
 * Checks an output path before it is written to and returns either the path to use or an empty
 * path with the reason for refusal. A file output is followed link by link with lstat, so a chain
 * that ends in a missing file still gives a name to write to. A folder output is created when
 * absent, then tested for write access.
 */
#include "cli/OutputPlace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr int kMostLinks = 40;   // as the kernel allows in one path

OutputPlace Refused(const std::string& problem, bool badArgument)
{
    return OutputPlace{{}, problem, badArgument};
}

// What a file of this type is, for a refusal; empty for a regular file.
std::string KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    return {};
}

}  // namespace

OutputPlace ResolveOutputFile(const fs::path& output)
{
    fs::path file = output;
    // links counts the links already followed: at 0 the refusal says "is a folder", later "links
    // to a folder". Forty links are followed and a forty-first is refused, which also ends a loop
    // of links.
    for (int links = 0;; ++links) {
        struct stat info {};
        // Missing or unreachable: the write itself names the reason.
        if (lstat(file.c_str(), &info) != 0)
            return OutputPlace{file, {}, false};
        if (!S_ISLNK(info.st_mode)) {
            const std::string kind = KindOf(info.st_mode);
            if (kind.empty())
                return OutputPlace{file, {}, false};
            const std::string what = (links == 0 ? "is " : "links to ") + kind;
            if (S_ISDIR(info.st_mode))
                return Refused(what + "; name the output file", true);
            return Refused(what + ", not a regular file; only a regular file is replaced", true);
        }
        if (links == kMostLinks)
            return Refused("has too many levels of symbolic links", true);
        std::error_code error;
        const fs::path target = fs::read_symlink(file, error);
        if (error)
            return Refused("the link cannot be read: " + error.message(), false);
        // A relative target counts from the folder that holds the link: /a/b/out pointing to
        // ../c.pdf becomes /a/b/../c.pdf.
        file = target.is_absolute() ? target : file.parent_path() / target;
    }
}

OutputPlace PrepareOutputFolder(const fs::path& folder)
{
    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    if (fs::exists(status) && !fs::is_directory(status))
        return Refused("is not a folder", true);
    if (!fs::exists(status)) {
        fs::create_directories(folder, error);
        if (error)
            return Refused("the folder cannot be created: " + error.message(), false);
    }
    // Creating a file in a folder takes both write and search permission, hence the two flags.
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return Refused(std::string("cannot be written into: ") + std::strerror(errno), false);
    return OutputPlace{folder, {}, false};
}
