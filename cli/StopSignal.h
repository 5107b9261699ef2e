#pragma once
// Ctrl+C (SIGINT), SIGTERM and SIGHUP are the Stop command: the first one
// clears the running flag so that the run ends its current step, removes
// what it was writing and reports what it left; a second one quits at once.
// A stopped run exits with 128 + the number of the first signal. A signal
// that was ignored when the tool started (nohup) stays ignored.
#include <signal.h>

#include <filesystem>

void InstallStopSignal();
bool StopWasRequested();
int StoppedExitStatus();

// The part file that a second signal removes before the tool quits at once;
// an empty path forgets it.
void SetFileToRemoveOnQuit(const std::filesystem::path& file);

// Holds the stop signals back for its lifetime, so that a file can be made
// and handed to SetFileToRemoveOnQuit before any signal sees it.
class StopSignalsHeld {
public:
    StopSignalsHeld();
    ~StopSignalsHeld();
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

private:
    sigset_t m_previous;
};
