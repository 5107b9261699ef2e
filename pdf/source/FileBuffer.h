#pragma once
// An engine's copy of the whole source. Large buffers ask the kernel for
// huge pages: filling a 100 MB buffer otherwise costs more in page faults
// than the scan itself. A buffer filled by appending grows by remapping,
// never by copying: at its peak it holds its own bytes once.
#include <cstddef>
#include <string_view>

namespace pdf {

class FileBuffer {
public:
    FileBuffer() = default;
    ~FileBuffer();
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;
    FileBuffer(FileBuffer&& other) noexcept;
    FileBuffer& operator=(FileBuffer&& other) noexcept;

    // Replaces the content with `size` uninitialised bytes; throws
    // std::bad_alloc when the memory is not available.
    void Allocate(size_t size);
    // Adds `bytes` at the end; throws std::bad_alloc when the memory is not
    // available.
    void Append(std::string_view bytes);
    // Keeps the first `size` bytes (no more than it holds).
    void Shrink(size_t size) { m_size = size < m_size ? size : m_size; }
    void Release();

    char* data() { return m_data; }
    const char* data() const { return m_data; }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    std::string_view view() const { return {m_data, m_size}; }

private:
    void GrowMapping(size_t needed);

    char* m_data = nullptr;
    size_t m_size = 0;
    size_t m_mapped = 0;   // bytes mapped, 0 when the data came from the heap
};

}  // namespace pdf
