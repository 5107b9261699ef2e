#include "app/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

std::string SingleInstanceLockPath(const std::string& mutexName)
{
    std::string name = mutexName;
    const std::string global = "Global\\";
    if (name.starts_with(global))
        name.erase(0, global.size());
    std::error_code error;
    std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    if (error)
        temp = "/tmp";
    return (temp / name).string();
}

SingleInstanceLock::SingleInstanceLock(const std::string& mutexName)
{
    // Read-only with mode 0644: a copy started by another user can still open
    // the file and take part in the lock.
    m_fd = open(SingleInstanceLockPath(mutexName).c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (m_fd < 0)
        return;
    if (flock(m_fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        m_bAlreadyRunning = true;
}

SingleInstanceLock::~SingleInstanceLock()
{
    if (m_fd >= 0)
        close(m_fd);
}
