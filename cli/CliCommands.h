#pragma once
// The commands of pagewright-cli. Each returns the exit status: 0 when every
// file was repaired, 1 when one was not, 2 for an unusable request.
#include "cli/CliOptions.h"
#include "cli/ProgressDisplay.h"

#include <cstdio>

inline constexpr int kExitRepaired = 0;
inline constexpr int kExitNotRepaired = 1;
inline constexpr int kExitUsage = 2;

// Where a command reports: its results (one line per output) and its progress.
struct CliOutput {
    std::FILE* results;
    ProgressDisplay& display;
};

int RunRepairCommand(const CliRequest& request, CliOutput& output);
int RunSaveCommand(const CliRequest& request, CliOutput& output);
int RunPreviewCommand(const CliRequest& request, CliOutput& output);
