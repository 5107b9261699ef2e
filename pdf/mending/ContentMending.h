#pragma once
// The streams that pages draw (page contents, form XObjects, tiling
// patterns, Type3 glyphs) with their content read the tolerant way
// (ContentMended) and, only where that changes something, written back:
// decoded, mended, compressed again with Flate and, in an encrypted source
// whose password is at hand, encrypted again for the same object.
#include "pdf/streams/StreamMending.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace pdf {

class ObjectCipher;
struct Dictionary;

// The content mending of one object worked out ahead of the write
// (ContentMending::Forecast), inflating without the allowance.
struct ContentForecast {
    std::string_view text;
    std::optional<std::string> mended;
    InflationLedger ledger;
};

class ContentMending {
public:
    // `source` holds every object handed to Mended.
    ContentMending(std::string_view source, SourceFacts facts);
    ~ContentMending();

    // The object's new bytes, or nullopt when it is no content stream, its
    // content reads whole, or its data cannot be read here (another filter,
    // a predictor, a budget spent, ciphertext without the key, one piece of
    // a page's content in several streams). `streams`
    // inflates, on the source's one allowance.
    // `forecast`, when given for this text, is taken where the allowance
    // lets it (see InflationLedger); the result is the same.
    std::optional<std::string> Mended(std::string_view objectText, StreamMending& streams,
                                      ContentForecast* forecast = nullptr);

    // What is read once for the source (the numbers that name content, the
    // key), read now so that Forecast may run on any thread.
    void PrepareForecasts();
    // What Mended would give, worked out without the allowance; after
    // PrepareForecasts. nullopt when the reading could not be had here.
    std::optional<ContentForecast> Forecast(std::string_view objectText) const;

    // Content streams written anew.
    int64_t MendedCount() const { return m_mended; }

private:
    // What a reading needs that is read once for the source, and lacks.
    enum class Lacks { Nothing, Numbers, Cipher };
    struct Reading {
        std::optional<std::string> mended;
        Lacks lacks = Lacks::Nothing;
    };
    using WholeInflater = std::function<std::optional<std::string>(std::string_view data)>;
    Reading MendedBy(std::string_view text, const WholeInflater& inflateWhole) const;
    bool IsContent(int32_t number, const Dictionary& head) const;
    void NoteContentNumbers();
    void NoteMembers(bool pageContent, const std::vector<int32_t>& named);
    void NoteIndirectMembers(const std::unordered_set<int32_t>& contentLists,
                             const std::unordered_set<int32_t>& glyphDictionaries);
    void TryCipher();

    std::string_view m_source;
    SourceFacts m_facts;
    bool m_numbersNoted = false;
    std::unordered_set<int32_t> m_contentNumbers;   // named by a page's /Contents or a font's /CharProcs
    std::unordered_set<int32_t> m_contentPieces;    // one of several streams a /Contents names
    bool m_cipherTried = false;
    std::unique_ptr<ObjectCipher> m_cipher;
    int64_t m_mended = 0;
};

}  // namespace pdf
