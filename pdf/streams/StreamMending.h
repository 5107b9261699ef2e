#pragma once
// Stream objects made whole as both engines copy them into their output.
// Damage leaves streams that strict readers refuse although their data is
// there: a /Length that no longer lands on "endstream", binary data whose
// every LF a text-mode transfer turned into CR LF, compressed data that
// inflates only up to bytes written over it. Each object the engines copy
// passes through here; what is whole comes back as nothing and is copied as
// it stands.
#include "pdf/streams/FlateData.h"
#include "pdf/streams/InflationLedger.h"
#include "pdf/streams/InflationRecords.h"
#include "pdf/streams/StreamBodies.h"

#include "pdf/syntax/SourceKeywords.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pdf {

// What the source as a whole shows, read once before any object is copied
// (and before object streams are expanded, whose text is written anew).
struct SourceFacts {
    // It shows CR LF line ends throughout (or CR CR LF among CR ones), and
    // no lone LF, outside stream data.
    bool textModeTransfer = false;
    // It names an encryption: its stream data is ciphertext.
    bool encrypted = false;
    // The keywords' places in the bytes the engine works on, brought up to
    // date with its rewrites, where its load found them (else unset or
    // null: the steps search themselves).
    std::function<const SourceKeywords*()> keywords = nullptr;
};

// The places of `keyword` in `source` from `facts`' keywords, else searched.
KeywordPlaces PlacesIn(const SourceFacts& facts, std::string_view source, std::string_view keyword);

// `found`: the keywords' places in `source`, when a pass found them.
SourceFacts ReadSourceFacts(std::string_view source, const SourceKeywords* found = nullptr);

// The head (header and dictionary, up to "stream") with its /Length made
// `length`; nullopt when the entry is not there to rewrite or add.
std::optional<std::string> HeadWithLength(std::string_view head, uint64_t length);

// Compressed data whose framing is whole that each source still inflates
// to prove it whole, counted over its streams in the order they are copied.
inline constexpr uint64_t kFlateProofAllowance = uint64_t{8} << 20;

// The mending of one stream's compressed data worked out ahead of the write
// (StreamMending::ForecastFlate), for the data range it guessed.
struct FlateForecast {
    std::string_view data;
    bool mayUndoTextMode = false;
    std::optional<std::string> mended;
    InflationLedger ledger;
};

class StreamMending {
public:
    struct Inflation {
        InflateEnd end = InflateEnd::Unfinished;
        std::string bytes;   // when kept
    };
    // Inflates data, keeping the bytes or not.
    using Inflater = std::function<Inflation(std::string_view data, bool keep)>;

    // `source` holds every object handed to Mended. `records`, when given,
    // outlives this mending and tells inflations of earlier writes of the
    // same source (the write's own inflations only: a forecast's are made
    // without it).
    StreamMending(std::string_view source, SourceFacts facts, InflationRecords* records = nullptr);

    // The object's new bytes, or nullopt when it is whole, holds no stream,
    // or is not a view into the source. A stream whose /Length (direct, or
    // an indirect length object) does not land on "endstream" gets its true
    // length, written as a direct number. Where the source shows a text-mode
    // transfer, a stream's data with each CR LF turned back into LF is taken
    // when it then has its declared length, or, compressed, then inflates
    // completely. Compressed data that inflates only part-way becomes that
    // part, compressed again. Encrypted data is never inflated: it gets the
    // true length, or, sent as text, the exact-length undo alone.
    // `forecast`, when given, is taken for the data it worked out where the
    // allowance lets it (see InflationLedger); the result is the same.
    std::optional<std::string> Mended(std::string_view objectText, FlateForecast* forecast = nullptr);

    // What Mended would inflate and mend of this object's compressed data,
    // worked out on any thread without the allowance: where the data is
    // measured by `guess` (headers noted by no one, so a direct length),
    // or else runs to "endstream". Only where the one-thread mending may
    // inflate it: `mayProve` (the data may lie within the proof
    // allowance), the text-mode transfer, a doubled CR, a zeroed block, or
    // no length that lands. nullopt where nothing would be inflated.
    std::optional<FlateForecast> ForecastFlate(std::string_view objectText, bool mayProve, StreamBodies& guess) const;

    // How many objects Mended changed.
    int64_t MendedCount() const { return m_mended; }

    // Zlib data inflated whole, drawing on the same allowance as the
    // mending; nullopt when it does not end properly or the allowance
    // cannot tell.
    std::optional<std::string> InflatedWhole(std::string_view data);
    // The same by `inflate`.
    static std::optional<std::string> InflatedWholeBy(std::string_view data, const Inflater& inflate);

    // An inflation made ahead of the write, with no allowance but a cap of
    // its own, noted in `ledger`.
    static Inflation InflatedAhead(std::string_view data, bool keep, InflationLedger& ledger);

    // Draws what `ledger` inflated from the allowance; false where the
    // allowance left might have ended one of them otherwise.
    bool DrawInflated(const InflationLedger& ledger);

private:
    struct Framing;
    static std::optional<Framing> FramingOf(std::string_view text);
    void NoteEveryHeader();
    std::optional<std::string> FlateMended(std::string_view data, bool mayUndoTextMode, FlateForecast* forecast);
    static std::optional<std::string> FlateMendedBy(std::string_view data, bool mayUndoTextMode, const Inflater& inflate);
    std::optional<std::string> CutStreamClosed(std::string_view text, uint64_t objectBegin, std::string_view head,
                                               size_t lineEnd, size_t start);
    std::optional<std::string> EndstreamAdded(std::string_view text, std::string_view head, size_t lineEnd,
                                              size_t start);
    Inflation Inflate(std::string_view data, bool keep);
    static Inflation InflateCapped(std::string_view data, uint64_t cap, bool keep, uint64_t& produced,
                                   InflationRecords* records = nullptr);

    std::string_view m_source;
    SourceFacts m_facts;
    StreamBodies m_bodies;
    InflationRecords* m_records;
    bool m_everyHeaderNoted = false;
    uint64_t m_inflateAllowance = 0;
    // Compressed data whose framing is whole still inflated to prove it whole.
    uint64_t m_proofAllowance = 0;
    int64_t m_mended = 0;
};

}  // namespace pdf
