/*
 * Builds the closing line of a save by counting the files of each outcome. With 3 repaired, 1
 * failed and 1 stopped in 2 seconds it gives "Repaired 3 of 5 files (1 not repaired, 1 stopped) in
 * 2.0 s".
 */
#include "cli/SaveSummary.h"

#include <algorithm>
#include <cstdio>

std::string SaveSummary(const SaveRunReport& report, double seconds)
{
    auto count = [&report](SaveOutcome outcome) {
        return std::count_if(report.files.begin(), report.files.end(),
                             [outcome](const SaveFileResult& file) { return file.outcome == outcome; });
    };
    const size_t all = report.files.size();
    std::string line = "Repaired " + std::to_string(count(SaveOutcome::Repaired)) + " of " + std::to_string(all) +
                       (all == 1 ? " file" : " files");
    std::string others;
    // Outcomes with a count of zero are left out, and with none left the parentheses go too.
    auto add = [&others](long n, const char* what) {
        if (n > 0)
            others += (others.empty() ? "" : ", ") + std::to_string(n) + " " + what;
    };
    add(count(SaveOutcome::Failed), "not repaired");
    add(count(SaveOutcome::Stopped), "stopped");
    add(count(SaveOutcome::NotStarted), "not started");
    if (!others.empty())
        line += " (" + others + ")";
    char time[32];
    std::snprintf(time, sizeof time, " in %.1f s", seconds);
    return line + time;
}
