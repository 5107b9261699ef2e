/*
 * Runs the first pass on the caller's thread and gives each further one its own, or runs them in
 * turn where threads would not pay. Failures are stored by pass index, so the threads share no
 * slot. After the joins the first in pass order, not in time, is rethrown.
 */
#include "pdf/source/SideBySide.h"

#include "runstate/WorkerThread.h"

#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace pdf {

void RunSideBySide(size_t sourceSize, std::initializer_list<std::function<void()>> passes)
{
    if (sourceSize < kSideBySideSource || passes.size() < 2 || UsableProcessors() < 2) {
        for (const auto& pass : passes)
            pass();
        return;
    }
    std::vector<std::exception_ptr> failures(passes.size());
    const auto run = [&failures](const std::function<void()>& pass, size_t index) {
        // An exception leaving a thread's function would end the process.
        try {
            pass();
        } catch (...) {
            failures[index] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(passes.size() - 1);
    const auto* pass = passes.begin();
    // Ends at the first pass without a thread: of three passes, if the second thread is refused,
    // it stays 2 and pass 2 runs here.
    size_t inlineFrom = 1;
    try {
        for (; inlineFrom < passes.size(); ++inlineFrom)
            threads.emplace_back(run, std::cref(pass[inlineFrom]), inlineFrom);
    } catch (const std::system_error&) {
        // No thread to be had: what has none runs here.
    }
    run(pass[0], 0);
    for (size_t index = inlineFrom; index < passes.size(); ++index)
        run(pass[index], index);
    for (std::thread& thread : threads)
        thread.join();
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

}  // namespace pdf
