/*
 * Owns one POSIX descriptor and gathers small writes in m_pending before they reach it. Write
 * takes one of three routes: a span the source copy accepts, a large write passed straight
 * through, or an append to the batch. The first two run only once the batch is empty, so bytes
 * land in call order. A failed system write throws from Write and Flush, while Close turns it into
 * false.
 */
#include "engine_standard/EngineFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace standard {
namespace {

// Single system calls move at most this much (Linux caps them near 2 GiB).
constexpr uint64_t kLargestTransfer = uint64_t{1} << 30;

// Writes smaller than this are gathered; larger ones go straight through.
constexpr size_t kBatch = 8192;

[[noreturn]] void Fail(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

EngineFile::~EngineFile()
{
    Close();
}

bool EngineFile::OpenForReading(const std::filesystem::path& path)
{
    Close();
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return false;
    struct stat info {};
    if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        Close();
        return false;
    }
    return true;
}

bool EngineFile::Create(const std::filesystem::path& path)
{
    Close();
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    m_error = m_fd < 0 ? errno : 0;
    m_written = 0;
    m_pending.clear();
    m_copy.Attach(nullptr);
    return m_fd >= 0;
}

bool EngineFile::Close()
{
    if (m_fd < 0)
        return true;
    bool flushed = true;
    // The destructor comes through here too, so a throwing flush must end as a result; the
    // descriptor is still closed below.
    try {
        Flush();
    } catch (...) {
        flushed = false;
    }
    m_pending.clear();
    const int result = ::close(m_fd);
    if (result != 0 && m_error == 0)
        m_error = errno;
    m_fd = -1;
    return flushed && result == 0;
}

void EngineFile::Write(std::string_view bytes)
{
    if (m_fd < 0)
        throw std::runtime_error("write to a closed file");
    if (m_copy.Takes(bytes)) {
        Flush();
        m_copy.Send(bytes, m_fd, m_error);
        m_written += bytes.size();
        return;
    }
    // With 8000 bytes gathered, 192 more still fit, while 300 flush first and start a new batch.
    if (m_pending.size() + bytes.size() > kBatch)
        Flush();
    if (bytes.size() >= kBatch)
        WriteThrough(bytes);
    else
        m_pending.append(bytes);
    // Gathered bytes count too, so Written() is the next byte's file offset even before a flush.
    m_written += bytes.size();
}

void EngineFile::Flush()
{
    if (m_pending.empty())
        return;
    // Cleared first: a failed flush is reported once, not at every later call.
    const std::string pending = std::move(m_pending);
    m_pending.clear();
    WriteThrough(pending);
}

void EngineFile::WriteThrough(std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(m_fd, bytes.data() + done, std::min<uint64_t>(bytes.size() - done, kLargestTransfer));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0) {
            if (m_error == 0)
                m_error = errno;
            Fail("write");
        }
        // The system may take fewer bytes than asked; the loop resumes after them.
        done += static_cast<size_t>(put);
    }
}

}  // namespace standard
