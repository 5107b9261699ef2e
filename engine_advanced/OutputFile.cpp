#include "engine_advanced/OutputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace {
constexpr size_t kBufferSize = size_t{1} << 20;
}

OutputFile::~OutputFile()
{
    CloseQuietly();
}

bool OutputFile::Create(const std::filesystem::path& path)
{
    CloseQuietly();
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    m_error = m_fd < 0 ? errno : 0;
    m_position = 0;
    m_copy.Attach(nullptr);
    // The buffer grows with what is written (a small file needs no megabyte)
    // and keeps its room from one flush to the next.
    m_buffer.clear();
    return m_fd >= 0;
}

void OutputFile::Write(std::string_view bytes)
{
    if (m_fd < 0)
        throw std::system_error(EBADF, std::generic_category(), "output file is not open");
    if (m_copy.Takes(bytes)) {
        Flush();
        m_copy.Send(bytes, m_fd, m_error);
        m_position += bytes.size();
        return;
    }
    if (m_buffer.size() + bytes.size() > kBufferSize)
        Flush();
    if (bytes.size() >= kBufferSize)
        WriteAll(bytes);
    else
        m_buffer.append(bytes);
    m_position += bytes.size();
}

void OutputFile::Flush()
{
    // Emptied also when the write fails, so that the failure is reported once.
    struct Emptied {
        std::string& buffer;
        ~Emptied() { buffer.clear(); }
    } emptied{m_buffer};
    WriteAll(m_buffer);
}

void OutputFile::WriteAll(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            if (m_error == 0)
                m_error = error;
            throw std::system_error(error, std::generic_category(), "cannot write the output file");
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

void OutputFile::Close()
{
    if (m_fd < 0)
        return;
    Flush();
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        if (m_error == 0)
            m_error = errno;
        throw std::system_error(errno, std::generic_category(), "cannot close the output file");
    }
}

void OutputFile::CloseQuietly() noexcept
{
    if (m_fd < 0)
        return;
    try {
        Flush();
    } catch (...) {
        // The run has already failed; what could not be stored is lost.
    }
    ::close(m_fd);
    m_fd = -1;
    m_buffer.clear();
}
