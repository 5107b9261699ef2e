#pragma once
// The cross-reference table and trailer that close every file the engine
// writes: true offsets, a true /Size and startxref, and only the entries of
// the source's trailer that still make sense in the new file.
#include "pdf/syntax/WideNumberTable.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace standard {

class CrossReference {
public:
    // Records where object `number` (of `generation`) starts; a later
    // definition replaces an earlier one. Numbers below 1 are never listed.
    void Define(int32_t number, uint64_t offset, int32_t generation = 0);
    // Records it only if no definition made before this one names `number`.
    void DefineIfAbsent(int32_t number, uint64_t offset);
    bool IsDefined(int32_t number) const;
    // The generation listed for `number`; 0 when it is not listed.
    int32_t Generation(int32_t number) const;
    // Highest number listed + 1.
    int64_t Size() const;
    // Numbers listed, or those of them up to `highest`.
    int64_t Count(int32_t highest = INT32_MAX) const;
    // "xref", the subsection headers and 20-byte entries, handed to `write`
    // piece by piece; numbers not written are free entries chained in a
    // list, and long runs of them are left out between subsections.
    void WriteTable(const std::function<void(std::string_view)>& write) const;

private:
    // Each number's place (a file of millions of objects lists them all):
    // the offset, and the generation in the top 16 bits; 4 bytes a number
    // while the offsets stay under 4 GiB and the generations 0.
    static constexpr int kGenerationShift = 48;
    static constexpr uint64_t kNone = UINT64_MAX;
    static uint64_t Place(uint64_t offset, int32_t generation);
    class ListedNumbers;

    pdf::WideNumberTable<uint64_t> m_places{kNone};
    int32_t m_highest = 0;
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
