#pragma once
// How far inflating pieces of one source's data went, kept across the writes
// of one repair. Each write proves the same compressed streams whole again;
// a proof whose record covers its cap is known without inflating. A record
// holds how much had come out after each piece InflateInto handed on, and
// how the data ended, never the bytes: a few words per 64 KiB of output.
// Only data that lies in the source is recorded, so a key never names a
// temporary copy. Not for use by two threads at once.
#include "pdf/streams/FlateData.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace pdf {

class InflationRecords {
public:
    struct Outcome {
        InflateEnd end = InflateEnd::Unfinished;
        uint64_t produced = 0;   // bytes that came out, all of which count against an allowance
    };

    // The source the records are for; records of another source are dropped.
    void Begin(std::string_view source);

    // InflateInto(data, cap) with nothing kept, told from a record when one
    // covers the cap, else inflated and recorded.
    Outcome Inflate(std::string_view data, uint64_t cap);

    // InflateInto(data, cap, sink), recorded when the data lies in the source.
    InflateEnd InflateKeeping(std::string_view data, uint64_t cap,
                              const std::function<void(std::string_view)>& sink);

private:
    struct Record {
        std::vector<uint64_t> reached;   // output after each piece
        InflateEnd end = InflateEnd::Unfinished;
    };
    using Key = std::pair<const char*, size_t>;

    bool InSource(std::string_view data) const;
    std::optional<Outcome> Known(const Record& record, uint64_t cap) const;
    void Keep(Key key, Record record);

    std::string_view m_source;
    std::map<Key, Record> m_records;
};

}  // namespace pdf
