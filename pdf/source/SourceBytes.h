#pragma once
// The bytes an engine works on: the source file mapped, not copied (read
// only until the engine's first rewrite in place; a private mapping, so the
// file itself never changes), or, once object streams are expanded, the
// expanded copy. Rewrites go through PatchAt, which keeps a list of the
// patched ranges: the writers send every other byte of a large span from the
// file itself (pdf/source/SourceCopy.cpp) and the patched ones from memory.
//
// A source that changes under a repair must not crash it or mix old and new
// bytes into one output: reads past a shrunken end find zeros
// (pdf/source/LostPages.h), and Changed() tells the engine, at the end of
// its write, that the file is not the one it mapped (another size or
// modification time, or a page lost). Where no mapping can be had or
// guarded, the file is read into memory instead.
#include "pdf/source/FileBuffer.h"
#include "pdf/source/LostPages.h"
#include "pdf/syntax/SourceKeywords.h"

#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace pdf {

class SourceBytes {
public:
    SourceBytes() = default;
    ~SourceBytes();
    SourceBytes(const SourceBytes&) = delete;
    SourceBytes& operator=(const SourceBytes&) = delete;

    // False when the path cannot be opened, is no regular file, holds more
    // than `largest` bytes or can be neither mapped nor read.
    bool Map(const std::filesystem::path& path, uint64_t largest);
    // The bytes are no longer the file's (expanded object streams); the file
    // stays open for Changed().
    void Replace(FileBuffer&& bytes);
    void Release();

    const char* data() const { return m_data; }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    std::string_view view() const { return {m_data, m_size}; }

    // Where the engine may rewrite [offset, offset + length) in place; noted
    // as a patch while the bytes are the file's.
    char* PatchAt(size_t offset, size_t length);

    // Hands the mapped pages wholly within [begin, end) back to the page
    // cache, so that a pass through a large source in file order holds only
    // the pages ahead of it; a later read maps them again from the file.
    // Pages a patch touches keep their rewritten bytes; nothing is released
    // while the bytes are a buffer's or after a page was lost.
    void ReleasePages(size_t begin, size_t end);

    // The file differs from what was mapped: its size or modification time
    // moved, or a read found a page lost. False before Map.
    bool Changed() const;

    // For the writers' copies: the open file while the bytes are its own
    // mapping (else negative), and the patched ranges (offset → end).
    int MappedFile() const { return m_mapping != nullptr ? m_fd : -1; }
    const std::map<size_t, size_t>& Patches() const { return m_patches; }
    // `bytes` lies within the mapped file's bytes.
    bool Covers(std::string_view bytes) const;

    // The keywords' places found in these bytes, kept for the steps after
    // the load; every later rewrite is searched again before they are read.
    // Gone once the bytes are another buffer's.
    void KeepKeywords(SourceKeywords&& keywords);
    // Null when none are kept. Any thread may ask, but not while another
    // rewrites.
    const SourceKeywords* Keywords();

private:
    void Unmap();
    void MakeWritable();

    int m_fd = -1;
    off_t m_seenSize = 0;
    timespec m_seenModified{};
    char* m_data = nullptr;
    size_t m_size = 0;
    void* m_mapping = nullptr;   // the file's mapping, null when the bytes are a buffer's
    size_t m_mappedLength = 0;
    bool m_writable = false;
    LostPageGuard m_guard;
    bool m_pagesLost = false;    // kept when the guard ends
    FileBuffer m_buffer;         // read or expanded bytes
    std::map<size_t, size_t> m_patches;
    std::mutex m_keywordsUpdate;
    std::optional<SourceKeywords> m_keywords;
    std::vector<std::pair<size_t, size_t>> m_unsearched;   // rewritten since m_keywords were brought up to date
};

}  // namespace pdf
