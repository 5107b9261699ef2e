#include "pdf/streams/InflationRecords.h"

#include "runstate/RecoveryJob.h"

namespace pdf {

void InflationRecords::Begin(std::string_view source)
{
    if (source.data() != m_source.data() || source.size() != m_source.size())
        m_records.clear();
    m_source = source;
}

bool InflationRecords::InSource(std::string_view data) const
{
    const auto base = reinterpret_cast<uintptr_t>(m_source.data());
    const auto at = reinterpret_cast<uintptr_t>(data.data());
    return !m_source.empty() && data.size() <= m_source.size() && at >= base &&
           at - base <= m_source.size() - data.size();
}

// InflateInto takes one piece at a time: the data's own end or failure
// ends it whatever the cap, a piece that takes the output past the cap ends
// it unfinished, and running out of data with room left ends it broken.
// So a smaller cap ends the run at the first piece that passes it, and the
// last piece is told apart only where it stayed within the cap.
std::optional<InflationRecords::Outcome> InflationRecords::Known(const Record& record, uint64_t cap) const
{
    const size_t last = record.reached.size() - 1;
    for (size_t piece = 0; piece < last; ++piece)
        if (record.reached[piece] > cap)
            return Outcome{InflateEnd::Unfinished, record.reached[piece]};
    const uint64_t produced = record.reached[last];
    switch (record.end) {
    case InflateEnd::Complete:
        return Outcome{InflateEnd::Complete, produced};
    case InflateEnd::Broken:
        if (produced <= cap)
            return Outcome{InflateEnd::Broken, produced};
        return std::nullopt;
    case InflateEnd::Unfinished:
        if (produced > cap)
            return Outcome{InflateEnd::Unfinished, produced};
        return std::nullopt;
    }
    return std::nullopt;
}

InflationRecords::Outcome InflationRecords::Inflate(std::string_view data, uint64_t cap)
{
    if (IsProcessRunning() && InSource(data))
        if (const auto found = m_records.find({data.data(), data.size()}); found != m_records.end())
            if (const auto known = Known(found->second, cap))
                return *known;
    Outcome outcome;
    outcome.end = InflateKeeping(data, cap, [&outcome](std::string_view piece) { outcome.produced += piece.size(); });
    return outcome;
}

InflateEnd InflationRecords::InflateKeeping(std::string_view data, uint64_t cap,
                                            const std::function<void(std::string_view)>& sink)
{
    if (!InSource(data))
        return InflateInto(data, cap, sink);
    Record record;
    uint64_t produced = 0;
    record.end = InflateInto(data, cap, [&](std::string_view piece) {
        produced += piece.size();
        record.reached.push_back(produced);
        sink(piece);
    });
    // A run the stop ended says nothing of the data (a failed set-up hands
    // on no piece). A record is kept only where more than one piece came
    // out: inflating less again costs little.
    const InflateEnd end = record.end;
    if (IsProcessRunning() && record.reached.size() > 1)
        Keep({data.data(), data.size()}, std::move(record));
    return end;
}

void InflationRecords::Keep(Key key, Record record)
{
    auto [kept, added] = m_records.try_emplace(key, std::move(record));
    if (added)
        return;
    // Runs of the same data agree piece for piece: the record that went
    // further covers every cap the other does.
    Record& old = kept->second;
    if (old.end == InflateEnd::Unfinished &&
        (record.end != InflateEnd::Unfinished || record.reached.size() > old.reached.size()))
        old = std::move(record);
}

}  // namespace pdf
