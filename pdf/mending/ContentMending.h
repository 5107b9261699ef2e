#pragma once
// The streams that pages draw (page contents, form XObjects, tiling
// patterns, Type3 glyphs) with their content read the tolerant way
// (ContentMended) and, only where that changes something, written back:
// decoded, mended, compressed again with Flate and, in an encrypted source
// whose password is at hand, encrypted again for the same object.
#include "pdf/streams/StreamMending.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace pdf {

class ObjectCipher;
struct Dictionary;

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
    std::optional<std::string> Mended(std::string_view objectText, StreamMending& streams);

    // Content streams written anew.
    int64_t MendedCount() const { return m_mended; }

private:
    bool IsContent(int32_t number, const Dictionary& head);
    void NoteContentNumbers();
    void NoteMembers(bool pageContent, const std::vector<int32_t>& named);
    void NoteIndirectMembers(const std::unordered_set<int32_t>& contentLists,
                             const std::unordered_set<int32_t>& glyphDictionaries);
    const ObjectCipher* Cipher();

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
