/*
 * Sends a span of the mapped source to a descriptor in ascending pieces, so that the output's own
 * offset moves as if one buffer were written. SendSpans cuts the span at the patched ranges,
 * giving the gaps to CopyFromFile and the patches to WriteFromMemory. After one refusal
 * CopyFromFile passes everything on to WriteFromMemory.
 */
#include "pdf/source/SourceCopy.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <cerrno>
#include <system_error>

namespace pdf {
namespace {

// One system call moves at most this much.
constexpr size_t kLargestTransfer = size_t{1} << 30;

// What a file system or kernel that cannot copy between these two files
// answers; the bytes are then written instead.
bool CopyRefused(int error)
{
    // EBADF is also the answer for an output opened to append, which write accepts.
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EBADF ||
           error == EPERM || error == ETXTBSY;
}

}  // namespace

bool SourceCopy::Takes(std::string_view bytes) const
{
    return m_source != nullptr && bytes.size() >= kSmallestCopy && m_source->MappedFile() >= 0 &&
           m_source->Covers(bytes);
}

void SourceCopy::Send(std::string_view bytes, int out, int& firstError)
{
    try {
        SendSpans(bytes, out);
    } catch (const std::system_error& error) {
        if (firstError == 0)
            firstError = error.code().value();
        throw;
    }
}

void SourceCopy::SendSpans(std::string_view bytes, int out)
{
    const size_t begin = static_cast<size_t>(bytes.data() - m_source->data());
    const size_t end = begin + bytes.size();
    const auto& patches = m_source->Patches();
    // The patch before may still reach in: with patches [10,20) and [50,60), a span [15,55) starts
    // at the first, writes 15 to 20, copies 20 to 50 and writes 50 to 55.
    auto patch = patches.upper_bound(begin);
    if (patch != patches.begin() && std::prev(patch)->second > begin)
        --patch;
    size_t at = begin;
    for (; patch != patches.end() && patch->first < end; ++patch) {
        const size_t patchBegin = std::max(patch->first, at);
        const size_t patchEnd = std::min(patch->second, end);
        if (patchBegin > at)
            CopyFromFile(at, patchBegin - at, out);
        WriteFromMemory(patchBegin, patchEnd - patchBegin, out);
        at = patchEnd;
    }
    if (at < end)
        CopyFromFile(at, end - at, out);
}

void SourceCopy::CopyFromFile(size_t offset, size_t length, int out)
{
    while (length > 0 && m_fileSystemCopies) {
        // A separate offset leaves the source descriptor's own position untouched.
        loff_t from = static_cast<loff_t>(offset);
        const ssize_t copied =
            ::copy_file_range(m_source->MappedFile(), &from, out, nullptr, std::min(length, kLargestTransfer), 0);
        if (copied < 0 && errno == EINTR)
            continue;
        if (copied < 0 && CopyRefused(errno)) {
            m_fileSystemCopies = false;
            break;
        }
        if (copied < 0)
            throw std::system_error(errno, std::generic_category(), "cannot write the output file");
        // Nothing copied with length left means the file's end; trying again would loop forever.
        if (copied == 0)
            throw SourceShrank();
        offset += static_cast<size_t>(copied);
        length -= static_cast<size_t>(copied);
    }
    // After a refusal only the uncopied rest is left; after a full copy length is 0 and nothing is
    // written.
    WriteFromMemory(offset, length, out);
}

void SourceCopy::WriteFromMemory(size_t offset, size_t length, int out) const
{
    const char* bytes = m_source->data() + offset;
    while (length > 0) {
        const ssize_t put = ::write(out, bytes, std::min(length, kLargestTransfer));
        if (put < 0 && errno == EINTR)
            continue;
        // A write of 0 sets no errno, so it is reported as a full disk.
        if (put <= 0)
            throw std::system_error(put < 0 ? errno : ENOSPC, std::generic_category(), "cannot write the output file");
        bytes += put;
        length -= static_cast<size_t>(put);
    }
}

}  // namespace pdf
