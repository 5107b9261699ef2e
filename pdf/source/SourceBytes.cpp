/*
 * Serves a source's bytes through m_data and m_size, whether they lie in a guarded private mapping
 * of the file or in m_buffer; a non-null m_mapping marks the first case. PatchAt makes the mapping
 * writable when first needed and records what was rewritten, which ReleasePages then spares and
 * Keywords searches again. Unmap drops the bytes and all that describes them, while the open file
 * and what was seen of it last until Release, so Changed still works after Replace.
 */
#include "pdf/source/SourceBytes.h"

#include "pdf/source/WholeFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <new>
#include <stdexcept>
#include <utility>

namespace pdf {

SourceBytes::~SourceBytes()
{
    Release();
}

bool SourceBytes::Map(const std::filesystem::path& path, uint64_t largest)
{
    Release();
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<uint64_t>(info.st_size) > largest) {
        Release();
        return false;
    }
    // Noted before the bytes are mapped or read, so that a change from here on shows in Changed.
    m_seenSize = info.st_size;
    m_seenModified = info.st_mtim;
    const auto length = static_cast<size_t>(info.st_size);
    // An empty file succeeds with null data, as mmap refuses a length of zero.
    if (length == 0)
        return true;
    void* mapping = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, m_fd, 0);
    if (mapping != MAP_FAILED) {
        m_guard = LostPageGuard(static_cast<char*>(mapping), length);
        if (m_guard.Guarded()) {
            m_mapping = mapping;
            m_mappedLength = length;
            m_data = static_cast<char*>(mapping);
            m_size = length;
            return true;
        }
        ::munmap(mapping, length);
    }
    // Unguarded, a mapping could end the process: the bytes are read.
    auto read = ReadOpenFile(m_fd, length);
    if (!read) {
        Release();
        return false;
    }
    m_buffer = std::move(*read);
    m_data = m_buffer.data();
    m_size = m_buffer.size();
    return true;
}

void SourceBytes::Replace(FileBuffer&& bytes)
{
    Unmap();
    m_buffer = std::move(bytes);
    m_data = m_buffer.data();
    m_size = m_buffer.size();
}

void SourceBytes::Unmap()
{
    if (m_mapping != nullptr) {
        // The guard forgets a lost page once released, so the answer is saved first, for Changed.
        m_pagesLost = m_pagesLost || m_guard.PagesLost();
        // Ends before the unmapping: the address range may be reused afterwards, and a fault there
        // would be taken for this file's.
        m_guard.Release();
        ::munmap(m_mapping, m_mappedLength);
    }
    m_mapping = nullptr;
    m_mappedLength = 0;
    m_writable = false;
    m_patches.clear();
    m_keywords.reset();
    m_unsearched.clear();
    m_buffer.Release();
    m_data = nullptr;
    m_size = 0;
}

void SourceBytes::Release()
{
    Unmap();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_pagesLost = false;
    m_seenSize = 0;
    m_seenModified = {};
}

void SourceBytes::MakeWritable()
{
    // The whole mapping at once: one protection per page would split it
    // into as many mappings as there are patches.
    if (::mprotect(m_mapping, m_mappedLength, PROT_READ | PROT_WRITE) != 0)
        throw std::bad_alloc();
    m_writable = true;
}

char* SourceBytes::PatchAt(size_t offset, size_t length)
{
    // Subtracting after the first test keeps a huge length from wrapping around.
    if (offset > m_size || length > m_size - offset)
        throw std::out_of_range("patch outside the source");
    // Comes before the buffer's early return, because keywords can be kept for buffered bytes too,
    // while m_patches covers the mapping only.
    if (m_keywords && length > 0)
        m_unsearched.emplace_back(offset, offset + length);
    if (m_mapping == nullptr)
        return m_buffer.data() + offset;
    if (!m_writable)
        MakeWritable();
    if (length == 0)
        return m_data + offset;
    // Kept merged: a range that touches or overlaps others takes them in.
    size_t begin = offset;
    size_t end = offset + length;
    // With 10→20 and 30→40 held, a patch of 20 to 30 steps back to the first, takes in both and
    // leaves 10→40.
    auto next = m_patches.upper_bound(begin);
    if (next != m_patches.begin() && std::prev(next)->second >= begin)
        --next;
    while (next != m_patches.end() && next->first <= end) {
        begin = std::min(begin, next->first);
        end = std::max(end, next->second);
        next = m_patches.erase(next);
    }
    m_patches.emplace(begin, end);
    return m_data + offset;
}

void SourceBytes::ReleasePages(size_t begin, size_t end)
{
    // A page handed back is read from the file again, which after a loss no longer holds the same
    // bytes.
    if (m_mapping == nullptr || m_pagesLost || m_guard.PagesLost())
        return;
    const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    end = std::min(end, m_size);
    // Only whole pages, each side of every patched range.
    const auto release = [this, page](size_t from, size_t to) {
        // Rounds inwards, as dropping a private page discards its rewrites. With 4096-byte pages,
        // a patch at 5000→5100 and a release of 0 to 12288, the first and third pages go and the
        // second stays.
        const size_t first = (from + page - 1) / page * page;
        const size_t last = to / page * page;
        if (first < last)
            ::madvise(m_data + first, last - first, MADV_DONTNEED);
    };
    // Starts from the patch before when that one reaches past begin; its own release call then has
    // an empty range, and begin moves to its end.
    auto patch = m_patches.upper_bound(begin);
    if (patch != m_patches.begin() && std::prev(patch)->second > begin)
        --patch;
    for (; patch != m_patches.end() && patch->first < end && begin < end; ++patch) {
        release(begin, patch->first);
        begin = std::max(begin, patch->second);
    }
    if (begin < end)
        release(begin, end);
}

bool SourceBytes::Changed() const
{
    if (m_fd < 0)
        return false;
    if (m_pagesLost || m_guard.PagesLost())
        return true;
    struct stat info {};
    // A file that can no longer be examined counts as changed.
    if (::fstat(m_fd, &info) != 0)
        return true;
    return info.st_size != m_seenSize || info.st_mtim.tv_sec != m_seenModified.tv_sec ||
           info.st_mtim.tv_nsec != m_seenModified.tv_nsec;
}

void SourceBytes::KeepKeywords(SourceKeywords&& keywords)
{
    // The places must match the bytes as they are now, since the rewrites noted so far are
    // forgotten.
    m_keywords = std::move(keywords);
    m_unsearched.clear();
}

const SourceKeywords* SourceBytes::Keywords()
{
    // Of several threads asking at once, one does the pending search and the others wait for it.
    // The pointer returned holds until the bytes are replaced or released.
    const std::lock_guard<std::mutex> lock(m_keywordsUpdate);
    if (!m_keywords)
        return nullptr;
    if (!m_unsearched.empty()) {
        // In order, as the search again wants them.
        std::sort(m_unsearched.begin(), m_unsearched.end());
        m_keywords->Patched(view(), m_unsearched);
        m_unsearched.clear();
    }
    return &*m_keywords;
}

bool SourceBytes::Covers(std::string_view bytes) const
{
    if (m_mapping == nullptr || bytes.empty())
        return false;
    // Compared as integers, because the view may belong to an unrelated object, and pointers into
    // different objects have no dependable order.
    const auto begin = reinterpret_cast<uintptr_t>(m_data);
    const auto at = reinterpret_cast<uintptr_t>(bytes.data());
    return at >= begin && at - begin <= m_size && bytes.size() <= m_size - (at - begin);
}

}  // namespace pdf
