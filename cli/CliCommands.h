#pragma once
// The commands of pagewright-cli. Each returns the exit status: 0 when every
// file was repaired, 1 when one was not, 2 for an unusable request.
#include "cli/CliOptions.h"
#include "cli/ProgressDisplay.h"

inline constexpr int kExitRepaired = 0;
inline constexpr int kExitNotRepaired = 1;
inline constexpr int kExitUsage = 2;

int RunRepairCommand(const CliRequest& request, ProgressDisplay& display);
int RunSaveCommand(const CliRequest& request, ProgressDisplay& display);
int RunPreviewCommand(const CliRequest& request, ProgressDisplay& display);
