#pragma once
// A file handle owned by the engine: opened and closed by the engine's own
// steps, closed at destruction at the latest. Write and read failures throw,
// so that the engine's entry points turn them into a failed result.
#include <cstdint>
#include <filesystem>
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
    // False when the system reports an error on close (a delayed write failure).
    bool Close();

    uint64_t Size() const;
    void ReadAll(char* into, uint64_t size);
    void Write(std::string_view bytes);
    // Bytes written since Create.
    uint64_t Written() const { return m_written; }

private:
    int m_fd = -1;
    uint64_t m_written = 0;
};

}  // namespace standard
