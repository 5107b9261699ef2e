#pragma once
// Runs pagewright-cli as a separate process for the end-to-end tests.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct CliResult {
    int exitCode = -1;   // -1 when the tool did not exit normally
    std::string out;
    std::string err;
};

// Runs the tool with separate standard output and error; onError sees the
// error stream as it grows and may signal the process. inChild runs in the
// child just before the tool starts (limits, a different user); it must
// only make system calls.
CliResult RunCli(const std::vector<std::string>& arguments,
                 const std::function<void(pid_t, const std::string&)>& onError = {},
                 const std::function<void()>& inChild = {});

// Runs the tool with a full error stream, so that it holds still at its
// first progress line; once ready() sees what it waits for on the disk, the
// tool gets the signals, in order, and its streams are read as usual.
CliResult RunCliSignalledWhen(const std::vector<std::string>& arguments, const std::function<bool()>& ready,
                              const std::vector<int>& signals, const std::function<void()>& inChild = {});

// The names in a folder, sorted.
std::vector<std::string> Names(const std::filesystem::path& folder);

// TMPDIR for the tool's runs, restored afterwards.
class ScopedTempDir {
public:
    explicit ScopedTempDir(const std::filesystem::path& folder);
    ~ScopedTempDir();
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;

private:
    std::optional<std::string> m_old;
};
