/*
 * Holds one block of bytes, mapped or from the heap, and uses m_mapped to tell which way to give
 * it back.
 */
#include "pdf/FileBuffer.h"

#include <sys/mman.h>

#include <new>

namespace pdf {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;

}  // namespace

FileBuffer::~FileBuffer()
{
    Release();
}

void FileBuffer::Allocate(size_t size)
{
    // The old block goes first, so a throwing new leaves an empty buffer.
    Release();
    if (size == 0)
        return;
    if (size >= kHugePage) {
        // Rounds up to whole huge pages: 3 MiB maps 4 MiB, while m_size keeps the size asked for.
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
