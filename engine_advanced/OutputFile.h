#pragma once
// The destination of a rebuild: a buffered, write-only file that knows its
// own position, so that offsets cost no system call. Write errors throw.
#include "pdf/source/SourceCopy.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates or truncates the file; false when that is refused.
    bool Create(const std::filesystem::path& path);
    bool IsOpen() const { return m_fd >= 0; }

    // Large spans of `source`'s mapped file among the bytes written are sent
    // by the file system (pdf::SourceCopy); null: none.
    void CopySpansOf(const pdf::SourceBytes* source) { m_copy.Attach(source); }
    // Throws std::system_error when the data cannot be written.
    void Write(std::string_view bytes);
    // The number of bytes written since Create: the offset of the next byte.
    uint64_t Position() const { return m_position; }

    // Flushes and closes; throws when the last bytes cannot be stored.
    void Close();
    // Keeps whatever can still be written and closes, ignoring errors.
    void CloseQuietly() noexcept;
    // The system's error number of the first create, write or close that
    // failed since Create (0 when none did): what the run names as the cause.
    int Error() const { return m_error; }

private:
    void Flush();
    void WriteAll(std::string_view bytes);

    int m_fd = -1;
    pdf::SourceCopy m_copy;
    std::string m_buffer;
    uint64_t m_position = 0;
    int m_error = 0;
};
