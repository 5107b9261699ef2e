#pragma once
// Large unchanged spans of the mapped source sent to an output file by the
// file system (copy_file_range): the bytes need not pass through the process,
// and a file system that can share or clone them does. Where the file
// systems refuse (another file system, a pipe, an old kernel), the span is
// written from the mapping instead, and so is every later one. The ranges
// the engine patched are always written from memory.
#include "pdf/source/SourceBytes.h"

#include <cstddef>
#include <stdexcept>
#include <string_view>

namespace pdf {

// The source ended before a span it was mapped with: it shrank under the repair.
class SourceShrank : public std::runtime_error {
public:
    SourceShrank() : std::runtime_error("the source file shrank during the repair") {}
};

class SourceCopy {
public:
    // Spans shorter than this cost less written with the rest of a buffer.
    static constexpr size_t kSmallestCopy = size_t{64} << 10;

    // The source whose spans may be copied; null: none.
    void Attach(const SourceBytes* source) { m_source = source; }
    // `bytes` are a large span of the mapped source: the caller hands over
    // what it has gathered, then calls Send.
    bool Takes(std::string_view bytes) const;
    // Sends `bytes` to `out` at its offset. Throws std::system_error when the
    // output refuses them (its number kept in `firstError` when that is 0),
    // SourceShrank when the source ends early.
    void Send(std::string_view bytes, int out, int& firstError);

private:
    void SendSpans(std::string_view bytes, int out);
    void CopyFromFile(size_t offset, size_t length, int out);
    void WriteFromMemory(size_t offset, size_t length, int out) const;

    const SourceBytes* m_source = nullptr;
    bool m_fileSystemCopies = true;
};

}  // namespace pdf
