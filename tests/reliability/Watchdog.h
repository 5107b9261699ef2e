#pragma once
// Ends the test process when a piece of work does not finish in time: a
// hang must fail the suite at once instead of running into its timeout.
#include <functional>
#include <string>

namespace reliability {

// Runs work on the calling thread; a watcher ends the process with the
// label on standard error if it takes longer than seconds.
void WithinSeconds(int seconds, const std::string& label, const std::function<void()>& work);

}  // namespace reliability
