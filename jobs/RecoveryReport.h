#pragma once
// The recovery report: one JSON object per source and line (JSON Lines),
// written as each source ends, so that a stopped or killed run keeps the
// lines of the files it finished.
#include "runstate/RepairFacts.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

struct ReportLine {
    std::filesystem::path source;
    std::filesystem::path output;          // empty when nothing was written
    std::string outcome;                   // "repaired", "failed" or "stopped"
    std::string reason;                    // empty when there is nothing to say
    int mode = 1;                          // 1 Standard, 2 Advanced
    RepairFacts facts;
    double seconds = 0;
};

// The line's JSON text, without the newline. A name that is not UTF-8 is
// given with U+FFFD for each byte that does not fit, and its exact bytes in
// hex under "source_hex" or "output_hex".
std::string ReportLineJson(const ReportLine& line);

class RecoveryReport {
public:
    // "-" is the given standard output; any other name a file made or
    // emptied now. The reason when it cannot be opened.
    std::optional<std::string> Open(const std::filesystem::path& file, std::FILE* standardOutput);
    // A file made now that did not exist; the reason when it cannot be (one
    // of that name exists, for example).
    std::optional<std::string> OpenNew(const std::filesystem::path& file);
    ~RecoveryReport();

    bool IsOpen() const { return m_stream != nullptr; }
    bool IsStandardOutput() const { return m_stream != nullptr && !m_ownsStream; }
    // Safe from several threads: whole lines, flushed one by one.
    void Write(const ReportLine& line);

private:
    std::mutex m_mutex;
    std::FILE* m_stream = nullptr;
    bool m_ownsStream = false;
};
