/*
 * Runs the work beside a watcher thread that waits on a condition variable; both share one mutex
 * and one flag, and the watcher is joined before the function returns.
 */
#include "tests/reliability/Watchdog.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace reliability {

void WithinSeconds(int seconds, const std::string& label, const std::function<void()>& work)
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread watcher([&] {
        std::unique_lock lock(mutex);
        if (!done.wait_for(lock, std::chrono::seconds(seconds), [&] { return finished; })) {
            std::fprintf(stderr, "%s: still running after %d s\n", label.c_str(), seconds);
            // _Exit skips destructors and exit handlers, which could block on the stuck work.
            std::_Exit(3);
        }
    });
    work();
    {
        std::lock_guard lock(mutex);
        finished = true;
    }
    done.notify_one();
    watcher.join();
}

}  // namespace reliability
