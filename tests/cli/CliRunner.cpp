/*
 * Starts the command line tool in a child process, gathers both of its output streams and reports
 * how it ended. Each runner opens one pair of descriptors per stream and passes them to StartCli,
 * which forks and leaves the parent only the reading ends; Collect then drains both and reaps the
 * child. The runners that signal at a chosen moment load the error pipe before the fork, so that
 * the tool blocks on a write there, and cut their own filler from the front of the captured text.
 * The child must stay unreaped until Collect, since its process id is still used for signals.
 */
#include "tests/cli/CliRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

struct Pipes {
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
};

pid_t StartCli(const std::vector<std::string>& arguments, Pipes& pipes, const std::function<void()>& inChild)
{
    std::vector<char*> argv{const_cast<char*>(PAGEWRIGHT_CLI)};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // The streams are copied to 1 and 2 before the originals are closed, and the hook comes
        // last, so what it sets holds for the tool that replaces this process.
        dup2(pipes.out[1], 1);
        dup2(pipes.err[1], 2);
        for (const int fd : {pipes.out[0], pipes.out[1], pipes.err[0], pipes.err[1]})
            close(fd);
        if (inChild)
            inChild();
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and the buffered output
        // copied from the test process, and 127 is the shell's status for a command that cannot be
        // run.
        _exit(127);
    }
    // A pipe reports its end only when no writer is left, so the parent must drop its own copies
    // or Collect would wait forever.
    close(pipes.out[1]);
    close(pipes.err[1]);
    return child;
}

CliResult Collect(pid_t child, Pipes& pipes, const std::function<void(pid_t, const std::string&)>& onError)
{
    CliResult result;
    std::array<pollfd, 2> fds{pollfd{pipes.out[0], POLLIN, 0}, pollfd{pipes.err[0], POLLIN, 0}};
    int open = 2;
    std::array<char, 4096> buffer{};
    // Both streams are read as data comes: draining one to its end first could leave the tool
    // blocked on the other, full one.
    while (open > 0 && poll(fds.data(), fds.size(), -1) > 0) {
        for (size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP)) == 0)
                continue;
            const ssize_t n = read(fds[i].fd, buffer.data(), buffer.size());
            if (n <= 0) {   // a terminal whose other side closed says EIO
                close(fds[i].fd);
                // poll skips a negative descriptor, so the slot stays in place and index 0 still
                // means output and 1 error.
                fds[i].fd = -1;
                --open;
                continue;
            }
            (i == 0 ? result.out : result.err).append(buffer.data(), static_cast<size_t>(n));
            // The callback gets all the error text so far, so a phrase split between two reads is
            // still found.
            if (i == 1 && onError)
                onError(child, result.err);
        }
    }
    int status = 0;
    struct rusage usage {};
    wait4(child, &status, 0, &usage);
    result.peakKb = usage.ru_maxrss;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// True while the child has not ended; its end stays to be collected.
bool StillRunning(pid_t child)
{
    // With WNOHANG, waitid also returns 0 when the child has not ended, and the zeroed si_pid is
    // what tells the two apart.
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

// Fills the pipe to the brim, so that the next write to it blocks; returns
// how many bytes it took.
size_t FillPipe(int writeEnd)
{
    fcntl(writeEnd, F_SETPIPE_SZ, 4096);
    const int flags = fcntl(writeEnd, F_GETFL);
    fcntl(writeEnd, F_SETFL, flags | O_NONBLOCK);
    // A write this short goes into a pipe whole or not at all, so the blocks stop while fewer than
    // 512 bytes may be free; the single bytes below take up that rest.
    const std::string filler(512, '#');
    size_t filled = 0;
    for (ssize_t n = 1; n > 0;) {
        n = write(writeEnd, filler.data(), filler.size());
        filled += n > 0 ? static_cast<size_t>(n) : 0;
    }
    for (ssize_t n = 1; n > 0;) {
        n = write(writeEnd, filler.data(), 1);
        filled += n > 0 ? 1 : 0;
    }
    // The flags belong to the open pipe, which the child shares. Left non-blocking, the tool's
    // write would fail instead of waiting.
    fcntl(writeEnd, F_SETFL, flags);
    return filled;
}

}  // namespace

CliResult RunCli(const std::vector<std::string>& arguments,
                 const std::function<void(pid_t, const std::string&)>& onError,
                 const std::function<void()>& inChild)
{
    Pipes pipes;
    if (pipe(pipes.out) != 0 || pipe(pipes.err) != 0)
        return {};
    const pid_t child = StartCli(arguments, pipes, inChild);
    return Collect(child, pipes, onError);
}

CliResult RunCliSignalledAfter(const std::vector<std::string>& arguments, size_t room, int signal)
{
    // One page of pipe, filled but for `room` bytes: writes that fit join
    // the page, and the first that does not waits for the reader, since the
    // page has no other to take it.
    constexpr size_t kPage = 4096;
    Pipes pipes;
    if (room >= kPage || pipe(pipes.out) != 0 || pipe(pipes.err) != 0 ||
        fcntl(pipes.err[1], F_SETPIPE_SZ, static_cast<int>(kPage)) != static_cast<int>(kPage))
        return {};
    const std::string filler(kPage - room, '#');
    if (write(pipes.err[1], filler.data(), filler.size()) != static_cast<ssize_t>(filler.size()))
        return {};
    const pid_t child = StartCli(arguments, pipes, {});
    // Full: the tool wrote its `room` bytes. A hang guard only.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int held = 0;
    // FIONREAD counts the filler too: with a room of 30 the filler is 4066 bytes, and the count
    // reaches 4096 once the tool has written its 30.
    while ((ioctl(pipes.err[0], FIONREAD, &held) != 0 || static_cast<size_t>(held) < kPage) &&
           std::chrono::steady_clock::now() < giveUp && StillRunning(child))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kill(child, signal);
    CliResult result = Collect(child, pipes, {});
    result.err.erase(0, filler.size());
    return result;
}

CliResult RunCliOnTerminal(const std::vector<std::string>& arguments)
{
    Pipes pipes;
    const winsize size{24, 80, 0, 0};
    if (pipe(pipes.out) != 0 || openpty(&pipes.err[0], &pipes.err[1], nullptr, nullptr, &size) != 0)
        return {};
    const pid_t child = StartCli(arguments, pipes, {});
    return Collect(child, pipes, {});
}

CliResult RunCliSignalledWhen(const std::vector<std::string>& arguments, const std::function<bool()>& ready,
                              const std::vector<int>& signals, const std::function<void()>& inChild)
{
    Pipes pipes;
    if (pipe(pipes.out) != 0 || pipe(pipes.err) != 0)
        return {};
    const size_t filled = FillPipe(pipes.err[1]);
    const pid_t child = StartCli(arguments, pipes, inChild);
    // A hang guard only: the tool reaches its first progress line at once.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ready() && std::chrono::steady_clock::now() < giveUp && StillRunning(child))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // With no signals, the tool is merely held until ready() returns true and then runs on as
    // Collect empties the pipe.
    for (const int signal : signals)
        kill(child, signal);
    CliResult result = Collect(child, pipes, {});
    result.err.erase(0, filled);
    return result;
}

std::vector<std::string> Names(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

ScopedTempDir::ScopedTempDir(const std::filesystem::path& folder)
{
    // The old value is copied before setenv may invalidate the pointer. An empty optional means
    // the variable was not set, so the destructor removes it.
    if (const char* old = std::getenv("TMPDIR"))
        m_old = old;
    setenv("TMPDIR", folder.c_str(), 1);
}

ScopedTempDir::~ScopedTempDir()
{
    if (m_old)
        setenv("TMPDIR", m_old->c_str(), 1);
    else
        unsetenv("TMPDIR");
}
