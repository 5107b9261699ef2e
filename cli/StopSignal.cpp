/*
 * Turns stop signals into a two-step stop. The first one clears the running flag, so that the run
 * can end by itself; the second removes the registered file and exits at once. The handler shares
 * its state with the normal code through globals, and StopSignalsHeld blocks the signals for as
 * long as it lives, so that such state can be changed undisturbed.
 */
#include "cli/StopSignal.h"

#include "runstate/RecoveryJob.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t g_firstSignal = 0;
volatile sig_atomic_t g_signals = 0;
std::atomic<int32_t>* g_runningFlag = nullptr;

// Read by the handler: set only while the signals are blocked.
char g_fileToRemove[PATH_MAX] = {};

// Keeps to what a signal handler may do: write, unlink, _exit and a lock-free store. The exit
// status comes from the first signal, so SIGINT (2) gives 130 even if SIGTERM follows.
void OnStopSignal(int number)
{
    if (g_signals == 0)
        g_firstSignal = number;
    g_signals = g_signals + 1;
    if (g_signals > 1) {
        if (g_fileToRemove[0] != '\0')
            unlink(g_fileToRemove);
        _exit(128 + g_firstSignal);
    }
    static const char notice[] = "\npagewright-cli: stopping after the current step (a second Ctrl+C or signal quits at once)\n";
    ssize_t ignored = write(STDERR_FILENO, notice, sizeof notice - 1);
    (void)ignored;
    g_runningFlag->store(0);
}

sigset_t StopSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int number : kStopSignals)
        sigaddset(&set, number);
    return set;
}

}  // namespace

void InstallStopSignal()
{
    static_assert(std::atomic<int32_t>::is_always_lock_free, "the flag is cleared from a signal handler");
    // Must be set before a handler is installed, because OnStopSignal uses the pointer without a
    // check.
    g_runningFlag = &ProcessRunningFlag();
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    // Each handler run sees the others blocked, so the count stays exact.
    action.sa_mask = StopSignalSet();
    for (const int number : kStopSignals) {
        // A signal ignored by whoever started the tool (nohup, a background
        // job) stays ignored.
        struct sigaction previous {};
        if (sigaction(number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        sigaction(number, &action, nullptr);
    }
}

bool StopWasRequested()
{
    return g_signals > 0;
}

int StoppedExitStatus()
{
    return 128 + g_firstSignal;
}

void SetFileToRemoveOnQuit(const std::filesystem::path& file)
{
    // Without the hold, a second signal during the copy could unlink a half-written name. A name
    // that does not fit with its ending zero is not registered at all, as a cut one would name
    // another file.
    const StopSignalsHeld held;
    const std::string& name = file.native();
    if (name.size() < sizeof g_fileToRemove)
        std::memcpy(g_fileToRemove, name.c_str(), name.size() + 1);
    else
        g_fileToRemove[0] = '\0';
}

StopSignalsHeld::StopSignalsHeld()
{
    const sigset_t stops = StopSignalSet();
    sigprocmask(SIG_BLOCK, &stops, &m_previous);
}

StopSignalsHeld::~StopSignalsHeld()
{
    // Restores the earlier mask instead of unblocking, so an inner hold does not end an outer one.
    // A signal that arrived meanwhile is delivered once it is unblocked.
    sigprocmask(SIG_SETMASK, &m_previous, nullptr);
}
