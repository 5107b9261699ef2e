#pragma once
// Worker start for the preview and save runs, and how many workers the
// machine gives them. The caller never waits for the
// worker; the process may wait for all of them before it exits, so that no
// worker outlives the objects it uses.
#include <functional>

void StartWorkerThread(std::function<void()> work);

// Blocks until every worker started so far has finished. Never call it from
// a thread that a worker waits on (the UI thread while a run drives a page).
void WaitForWorkerThreads();

// The processors this process may run on (its affinity mask, as taskset or a
// batch system's cgroup sets it), at least 1; the machine's count where the
// mask cannot be read.
unsigned UsableProcessors();
