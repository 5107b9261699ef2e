#include "runstate/WorkerThread.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
std::mutex g_mutex;
std::condition_variable g_idle;
int g_running = 0;
}

void StartWorkerThread(std::function<void()> work)
{
    {
        std::lock_guard lock(g_mutex);
        ++g_running;
    }
    std::thread([work = std::move(work)]() mutable {
        try {
            work();
        } catch (...) {
            // A run's own handler reports what the user sees; nothing escapes a worker.
        }
        work = nullptr;  // what the work captured dies before the worker counts as done
        std::lock_guard lock(g_mutex);
        --g_running;
        g_idle.notify_all();
    }).detach();
}

void WaitForWorkerThreads()
{
    std::unique_lock lock(g_mutex);
    g_idle.wait(lock, [] { return g_running == 0; });
}

unsigned UsableProcessors()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&allowed)));
    // A machine of more processors than the fixed set holds.
    return std::max(1u, std::thread::hardware_concurrency());
}
