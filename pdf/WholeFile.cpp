/*
 * Reads a regular file through a descriptor that closes itself on each way out, into a buffer
 * sized from fstat.
 */
#include "pdf/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

namespace pdf {
namespace {

// One system call moves at most this much.
constexpr size_t kBlock = size_t{1} << 30;

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::filesystem::path& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~ReadOnlyFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor twice.
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    int fd() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

std::optional<FileBuffer> ReadWholeFile(const std::filesystem::path& path)
{
    const ReadOnlyFile file(path);
    struct stat info {};
    // The size of the buffer comes from st_size, which gives a content length for regular files
    // but not for pipes or devices.
    if (file.fd() < 0 || ::fstat(file.fd(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    FileBuffer buffer;
    try {
        buffer.Allocate(static_cast<size_t>(info.st_size));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    size_t held = 0;
    while (held < buffer.size()) {
        const ssize_t got = ::read(file.fd(), buffer.data() + held, std::min(kBlock, buffer.size() - held));
        // A signal that interrupts the read before it moves data is no failure; the same range is
        // asked for again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        // End of file before the expected size means the file shrank; Shrink then drops the
        // unfilled tail.
        if (got == 0)
            break;
        held += static_cast<size_t>(got);
    }
    buffer.Shrink(held);
    return buffer;
}

}  // namespace pdf
