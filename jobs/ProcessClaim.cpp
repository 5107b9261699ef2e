#include "jobs/ProcessClaim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

bool SameObject(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The path, opened without following a link and locked at once: -1 when it
// cannot be, or is held by another claim.
int OpenLocked(const std::filesystem::path& path, struct stat& opened)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &opened) != 0 || !(S_ISREG(opened.st_mode) || S_ISDIR(opened.st_mode)) ||
        ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the path still names the object that was locked: a claim on an
// object removed in the meantime holds nothing.
bool StillThere(const std::filesystem::path& path, const struct stat& opened)
{
    struct stat now {};
    return ::lstat(path.c_str(), &now) == 0 && SameObject(now, opened);
}

}  // namespace

ProcessClaim::~ProcessClaim()
{
    Release();
}

ProcessClaim::ProcessClaim(ProcessClaim&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

ProcessClaim& ProcessClaim::operator=(ProcessClaim&& other) noexcept
{
    if (this != &other) {
        Release();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

ProcessClaim ProcessClaim::Take(const std::filesystem::path& path)
{
    struct stat opened {};
    const int fd = OpenLocked(path, opened);
    if (fd < 0)
        return {};
    ProcessClaim claim(fd);
    if (!StillThere(path, opened))
        claim.Release();
    return claim;
}

ProcessClaim ProcessClaim::TakeUnheld(const std::filesystem::path& path)
{
    struct stat opened {};
    const int fd = OpenLocked(path, opened);
    if (fd < 0)
        return {};
    ProcessClaim claim(fd);
    if (opened.st_uid != ::geteuid() || !StillThere(path, opened))
        claim.Release();
    return claim;
}

bool ProcessClaim::Holds(const std::filesystem::path& path) const
{
    struct stat held {};
    return m_fd >= 0 && ::fstat(m_fd, &held) == 0 && StillThere(path, held);
}

void ProcessClaim::Release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
