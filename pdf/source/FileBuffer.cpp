/*
 * Holds one run of bytes either on the heap or in an anonymous mapping, and m_mapped alone tells
 * which: 0 means new[], anything else is the length mapped. Allocate picks by size, while Append
 * moves to a mapping and grows it through GrowMapping. Release reads the same field to free the
 * bytes the matching way, so it must change together with m_data.
 */
#include "pdf/source/FileBuffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace pdf {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kPage = 4096;

}  // namespace

FileBuffer::~FileBuffer()
{
    Release();
}

FileBuffer::FileBuffer(FileBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)),
      m_size(std::exchange(other.m_size, 0)),
      m_mapped(std::exchange(other.m_mapped, 0))
{
}

FileBuffer& FileBuffer::operator=(FileBuffer&& other) noexcept
{
    if (this != &other) {
        Release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_mapped = std::exchange(other.m_mapped, 0);
    }
    return *this;
}

void FileBuffer::Append(std::string_view bytes)
{
    if (bytes.empty())
        return;
    // A heap buffer has m_mapped 0, so its first append goes to GrowMapping, which copies the
    // bytes into a mapping.
    if (m_size + bytes.size() > m_mapped)
        GrowMapping(m_size + bytes.size());
    std::memcpy(m_data + m_size, bytes.data(), bytes.size());
    m_size += bytes.size();
}

void FileBuffer::GrowMapping(size_t needed)
{
    // Doubling keeps the number of remaps logarithmic in the final size.
    const size_t wanted = std::max(needed, m_mapped * 2);
    // Whole pages: needing 5000 bytes from an empty buffer maps 8192, and needing 9000 next maps
    // 16384.
    const size_t capacity = (wanted + kPage - 1) / kPage * kPage;
    if (m_mapped != 0) {
        void* moved = ::mremap(m_data, m_mapped, capacity, MREMAP_MAYMOVE);
        if (moved == MAP_FAILED)
            throw std::bad_alloc();
        m_data = static_cast<char*>(moved);
        m_mapped = capacity;
        return;
    }
    void* memory = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        throw std::bad_alloc();
    if (m_size != 0)
        std::memcpy(memory, m_data, m_size);
    // Release zeroes m_size, so it is kept aside; m_mapped is still 0 here, so the heap block is
    // what gets freed.
    const size_t size = m_size;
    Release();
    m_data = static_cast<char*>(memory);
    m_size = size;
    m_mapped = capacity;
}

void FileBuffer::Allocate(size_t size)
{
    Release();
    if (size == 0)
        return;
    if (size >= kHugePage) {
        // 3 MB maps 4 MB, and Append can fill the spare 1 MB without a remap.
        const size_t mapped = (size + kHugePage - 1) / kHugePage * kHugePage;
        void* memory = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory != MAP_FAILED) {
            ::madvise(memory, mapped, MADV_HUGEPAGE);
            m_data = static_cast<char*>(memory);
            m_mapped = mapped;
            m_size = size;
            return;
        }
    }
    m_data = new char[size];
    m_size = size;
}

void FileBuffer::Release()
{
    if (m_mapped != 0)
        ::munmap(m_data, m_mapped);
    else
        delete[] m_data;
    m_data = nullptr;
    m_size = 0;
    m_mapped = 0;
}

}  // namespace pdf
