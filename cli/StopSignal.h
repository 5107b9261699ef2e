#pragma once
// Ctrl+C is the Stop command: the first one clears the running flag so that
// the run ends its current step and reports what it left; a second one quits
// at once.
void InstallStopSignal();
bool StopWasRequested();
