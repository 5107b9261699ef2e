#pragma once
// Ctrl+C (SIGINT), SIGTERM and SIGHUP are the Stop command: the first one
// clears the running flag so that the run ends its current step, removes
// what it was writing and reports what it left; a second one quits at once.
// A stopped run exits with 128 + the number of the first signal.
#include <filesystem>

void InstallStopSignal();
bool StopWasRequested();
int StoppedExitStatus();

// The part file that a second signal removes before the tool quits at once;
// an empty path forgets it.
void SetFileToRemoveOnQuit(const std::filesystem::path& file);
