#include "pdf/source/WholeFile.h"

#include "pdf/syntax/ByteSearch.h"
#include "pdf/source/ReadOnlyFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

namespace pdf {
namespace {

// One system call moves at most this much.
constexpr size_t kBlock = size_t{1} << 30;
// FileHolds reads this much at a time: the buffer stays in the cache.
constexpr size_t kSearchBlock = size_t{1} << 20;

}  // namespace

std::optional<FileBuffer> ReadOpenFile(int fd, size_t size)
{
    FileBuffer buffer;
    try {
        buffer.Allocate(size);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    size_t held = 0;
    while (held < buffer.size()) {
        const ssize_t got = ::pread(fd, buffer.data() + held, std::min(kBlock, buffer.size() - held),
                                    static_cast<off_t>(held));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        held += static_cast<size_t>(got);
    }
    buffer.Shrink(held);
    return buffer;
}

bool FileHolds(const std::filesystem::path& path, std::string_view needle)
{
    const ReadOnlyFile file(path);
    if (needle.empty() || !file.IsRegular())
        return false;
    // Each block follows the last bytes of the one before, so that a needle
    // across two blocks is found.
    std::string buffer(needle.size() - 1 + kSearchBlock, '\0');
    size_t kept = 0;
    for (;;) {
        const ssize_t got = ::read(file.fd(), buffer.data() + kept, kSearchBlock);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        const std::string_view bytes(buffer.data(), kept + static_cast<size_t>(got));
        if (FindBytes(bytes, needle) != std::string_view::npos)
            return true;
        kept = std::min(bytes.size(), needle.size() - 1);
        std::memmove(buffer.data(), bytes.data() + bytes.size() - kept, kept);
    }
}

}  // namespace pdf
