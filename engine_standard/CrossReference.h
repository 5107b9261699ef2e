#pragma once
// The cross-reference table and trailer that close every file the engine
// writes: true offsets, a true /Size and startxref, and only the entries of
// the source's trailer that still make sense in the new file.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace standard {

class CrossReference {
public:
    // Records where object `number` starts; a later definition replaces an
    // earlier one. Numbers below 1 are never listed.
    void Define(int32_t number, uint64_t offset);
    void DefineIfAbsent(int32_t number, uint64_t offset);
    bool IsDefined(int32_t number) const { return m_offsets.count(number) != 0; }
    // Highest number listed + 1.
    int64_t Size() const;
    // "xref", the subsection header and 20-byte entries; numbers not written
    // are free entries chained in a list.
    std::string Table() const;

private:
    std::map<int32_t, uint64_t> m_offsets;
};

// What the new trailer carries over from the source's trailers.
struct TrailerCarryOver {
    bool encrypted = false;
    std::string encryptValue;      // "5 0 R" or a direct dictionary; empty when unusable
    int32_t encryptObject = 0;     // the object an indirect value names
    std::string idValue;           // "[<...><...>]"; empty when the trailer names none
    int32_t infoObject = 0;        // 0 when the trailer names none
};

// The trailer that counts is the first one when it holds /Encrypt, else the
// last one (which also names the encryption when the file is encrypted).
TrailerCarryOver ReadTrailerCarryOver(std::string_view firstTrailer, std::string_view lastTrailer);

// The trailer dictionary's entries after /Root, for objects `written`.
std::string TrailerExtraEntries(const TrailerCarryOver& source, const CrossReference& written);

}  // namespace standard
