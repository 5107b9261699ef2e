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
    long peakKb = 0;     // the tool's peak resident memory (its ru_maxrss)
};

// Runs the tool with separate standard output and error; onError sees the
// error stream as it grows and may signal the process. inChild runs in the
// child just before the tool starts (limits, a different user); it must
// only make system calls.
CliResult RunCli(const std::vector<std::string>& arguments,
                 const std::function<void(pid_t, const std::string&)>& onError = {},
                 const std::function<void()>& inChild = {});

// Runs the tool with a full error stream, so that it holds still at its
// first line there (with --verbose, as the run starts); once ready() sees what it waits for on the disk, the
// tool gets the signals, in order, and its streams are read as usual.
CliResult RunCliSignalledWhen(const std::vector<std::string>& arguments, const std::function<bool()>& ready,
                              const std::vector<int>& signals, const std::function<void()>& inChild = {});

// The same with room in the error stream for the first `room` bytes the
// tool writes there: once it has written them, so that it holds still at its
// next line, it gets the signal.
CliResult RunCliSignalledAfter(const std::vector<std::string>& arguments, size_t room, int signal);

// Runs the tool with its standard error on a terminal of its own (80
// columns); err is what the terminal received.
CliResult RunCliOnTerminal(const std::vector<std::string>& arguments);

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
