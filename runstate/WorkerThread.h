#pragma once
// Worker start for the preview and save runs. The caller never waits for the
// worker; the process may wait for all of them before it exits, so that no
// worker outlives the objects it uses.
#include <functional>

void StartWorkerThread(std::function<void()> work);

// Blocks until every worker started so far has finished. Never call it from
// a thread that a worker waits on (the UI thread while a run drives a page).
void WaitForWorkerThreads();
