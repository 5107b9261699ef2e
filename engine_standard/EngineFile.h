#pragma once
// A file handle owned by the engine: opened and closed by the engine's own
// steps, closed at destruction at the latest. Write and read failures throw,
// so that the engine's entry points turn them into a failed result.
//
// Small writes are gathered into a few kilobytes before they reach the
// system: a file of many small objects otherwise costs one system call per
// object. The batch stays small so that a reader of the output (a pipe, a
// stopped run) sees the bytes soon after they are written.
#include "pdf/source/SourceCopy.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace standard {

class EngineFile {
public:
    EngineFile() = default;
    ~EngineFile();
    EngineFile(const EngineFile&) = delete;
    EngineFile& operator=(const EngineFile&) = delete;

    // Read-only; false when the path cannot be opened or is not a regular file.
    bool OpenForReading(const std::filesystem::path& path);
    // Created or truncated for writing; false on failure.
    bool Create(const std::filesystem::path& path);
    bool IsOpen() const { return m_fd >= 0; }
    // Flushes first; false when the flush or the close fails (a delayed
    // write failure).
    bool Close();

    // Large spans of `source`'s mapped file among the bytes written are sent
    // by the file system (pdf::SourceCopy); null: none.
    void CopySpansOf(const pdf::SourceBytes* source) { m_copy.Attach(source); }
    void Write(std::string_view bytes);
    // Hands the gathered bytes to the system; throws on failure.
    void Flush();
    // Bytes written since Create.
    uint64_t Written() const { return m_written; }
    // The system's error number of the first create, write or close that
    // failed since Create (0 when none did): what the run names as the cause.
    int Error() const { return m_error; }

private:
    void WriteThrough(std::string_view bytes);

    int m_fd = -1;
    pdf::SourceCopy m_copy;
    std::string m_pending;
    uint64_t m_written = 0;
    int m_error = 0;
};

}  // namespace standard
