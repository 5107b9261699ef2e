#include "cli/StopSignal.h"

#include "runstate/RecoveryJob.h"

#include <signal.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t g_interrupts = 0;
std::atomic<int32_t>* g_runningFlag = nullptr;

void OnInterrupt(int)
{
    g_interrupts = g_interrupts + 1;
    if (g_interrupts > 1)
        _exit(130);
    static const char notice[] = "\npagewright-cli: stopping after the current step (Ctrl+C again quits at once)\n";
    ssize_t ignored = write(STDERR_FILENO, notice, sizeof notice - 1);
    (void)ignored;
    g_runningFlag->store(0);
}

}  // namespace

void InstallStopSignal()
{
    static_assert(std::atomic<int32_t>::is_always_lock_free, "the flag is cleared from a signal handler");
    g_runningFlag = &ProcessRunningFlag();
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

bool StopWasRequested()
{
    return g_interrupts > 0;
}
