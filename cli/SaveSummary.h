#pragma once
// The line that ends every save: "Repaired 447 of 449 files (2 not repaired)
// in 27.0 s", with the files stopped and not started when a stop cut the
// run short.
#include "jobs/SaveRun.h"

#include <string>

std::string SaveSummary(const SaveRunReport& report, double seconds);
