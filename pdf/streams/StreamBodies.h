#pragma once
// Where stream data lies. The bytes of a stream whose /Length lands on
// "endstream" are data, not structure: a PDF attached as a file, a content
// stream that happens to hold "5 0 obj" or "trailer". The line walks of both
// engines and the object-stream expansion skip such data, and the engines'
// searches for pages, nodes and catalogs never look into it. A stream whose
// length is missing, wrong or unreadable is walked as any other bytes.
#include "pdf/syntax/NumberTable.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <string_view>
#include <unordered_set>

namespace pdf {

class SourceKeywords;

// The text of an object up to the "stream" keyword that begins its data (a
// "stream" in a comment begins none);
// the whole text when it holds none.
std::string_view TextBeforeStreamData(std::string_view text);

// True when `line` (without its terminator) ends with the keyword "stream"
// that begins stream data, rather than with "endstream" or a longer word.
bool EndsWithStreamKeyword(std::string_view line);

// The next "stream" keyword at or after `from` that begins stream data
// (followed by its line end); npos when there is none. `found`: the
// keywords' places in `bytes`, when a pass found them.
size_t NextStreamKeyword(std::string_view bytes, size_t from, const SourceKeywords* found = nullptr);

// True when the text before an object's stream data names /Type /ObjStm or
// /Type /XRef: such an object is never a page, a node or a catalog.
bool IsStructureStream(std::string_view head);

// Measures stream data in one source. Indirect lengths are found among the
// headers the caller has noted (objects before the stream) or by a search
// ahead of the stream; the searches ahead together read no more than the
// source's size, so a file of lengths that name nothing is not read again
// and again.
class StreamBodies {
public:
    explicit StreamBodies(std::string_view bytes);

    // An object header line ("12 0 obj") at `offset`, seen by the caller's walk.
    void NoteHeader(int32_t number, uint64_t offset);

    // One past the stream data of the object that begins at `objectBegin`,
    // whose "stream" keyword line ends (at its terminator) at `lineEnd`; the
    // data then runs up to the line end before "endstream". nullopt when the
    // object's /Length is missing or unreadable, or does not land there.
    std::optional<uint64_t> MeasuredDataEnd(uint64_t objectBegin, uint64_t lineEnd);

    // Where that data begins and ends, for a length that lands.
    struct Data {
        uint64_t begin = 0;
        uint64_t end = 0;
    };
    std::optional<Data> MeasuredData(uint64_t objectBegin, uint64_t lineEnd);

    // The first value the object's /Length gives (direct, or each readable
    // definition of its length object, as above) that `accepts`; nullopt
    // when none does.
    std::optional<uint64_t> FirstLengthThat(uint64_t objectBegin, uint64_t lineEnd,
                                            const std::function<bool(uint64_t)>& accepts);

private:
    std::optional<uint64_t> LengthObjectValue(uint64_t header) const;
    std::optional<uint64_t> FindHeaderAhead(int32_t number, uint64_t from);

    std::string_view m_bytes;
    // The last header seen, by number: a file of millions of objects notes
    // every one, so 4 bytes each; the offsets 32 bits cannot hold (none in
    // a source under 4 GiB) aside.
    NumberTable<uint32_t> m_headers{UINT32_MAX};
    std::unordered_map<int32_t, uint64_t> m_farHeaders;
    std::optional<uint64_t> LastHeader(int32_t number) const;
    std::unordered_set<int32_t> m_absentAhead;          // numbers a search ahead did not find
    uint64_t m_searchAllowance = 0;
};

}  // namespace pdf
