#pragma once
// An engine's copy of the whole source. Large buffers ask the kernel for
// huge pages: filling a 100 MB buffer otherwise costs more in page faults
// than the scan itself.
#include <cstddef>
#include <string_view>

namespace pdf {

class FileBuffer {
public:
    FileBuffer() = default;
    ~FileBuffer();
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;

    // Replaces the content with `size` uninitialised bytes; throws
    // std::bad_alloc when the memory is not available.
    void Allocate(size_t size);
    // Keeps the first `size` bytes (no more than it holds).
    void Shrink(size_t size) { m_size = size < m_size ? size : m_size; }
    void Release();

    char* data() { return m_data; }
    const char* data() const { return m_data; }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    std::string_view view() const { return {m_data, m_size}; }

private:

    char* m_data = nullptr;
    size_t m_size = 0;
    size_t m_mapped = 0;   // bytes mapped, 0 when the data came from the heap
};

}  // namespace pdf
