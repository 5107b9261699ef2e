#pragma once
// Single-instance lock: an advisory lock on a file in the system temp folder,
// named after the lock name. The kernel drops the lock when the process dies,
// so a crash leaves nothing stale behind.
#include <string>

inline constexpr const char* kSingleInstanceMutexName =
    "Global\\{PDF_RECOVERY-98764tyu-09uj87-h4321-PAGEWRIGHT}";

class SingleInstanceLock {
public:
    explicit SingleInstanceLock(const std::string& mutexName = kSingleInstanceMutexName);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // True when another process holds the lock.
    bool AlreadyRunning() const { return m_bAlreadyRunning; }

private:
    int m_fd = -1;
    bool m_bAlreadyRunning = false;
};

// The lock file for a mutex name: the name without "Global\" in the temp folder.
std::string SingleInstanceLockPath(const std::string& mutexName);
