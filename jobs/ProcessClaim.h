#pragma once
// A claim that a file or folder a run just made is in use: a lock held on it
// for as long as the claim lives. The system drops the lock when the process
// ends, however it ends (SIGKILL too), so a later run can tell what a process
// that no longer runs left behind from the work of one still running; a
// process number would not (numbers are reused, and a folder may be shared
// between machines).
#include <filesystem>

class ProcessClaim {
public:
    ProcessClaim() = default;
    ~ProcessClaim();
    ProcessClaim(ProcessClaim&& other) noexcept;
    ProcessClaim& operator=(ProcessClaim&& other) noexcept;
    ProcessClaim(const ProcessClaim&) = delete;
    ProcessClaim& operator=(const ProcessClaim&) = delete;

    // Claims what this process has just made at `path` (a regular file or a
    // folder). Fails (an empty claim) when the path no longer holds what was
    // made: a cleaner of leftovers removed it before the lock was taken.
    static ProcessClaim Take(const std::filesystem::path& path);
    // Claims a leftover at `path` that no running process holds: a regular
    // file or folder of this user, not a link. An empty claim when it is
    // held, or is anything else.
    static ProcessClaim TakeUnheld(const std::filesystem::path& path);

    bool IsHeld() const { return m_fd >= 0; }
    // Whether this claim holds what `path` names now.
    bool Holds(const std::filesystem::path& path) const;
    void Release();

private:
    explicit ProcessClaim(int fd) : m_fd(fd) {}
    int m_fd = -1;
};
