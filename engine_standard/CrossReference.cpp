#include "engine_standard/CrossReference.h"

#include "engine_standard/ByteText.h"

#include <cstdio>
#include <vector>

namespace standard {
namespace {

// The ceiling PDF sets for object numbers. A table that would reach past it
// (a stray header with an absurd number) is written in runs of consecutive
// numbers instead, so its size follows the objects, not their numbers.
constexpr int32_t kLargestDenseNumber = 8388607;

// The file identifier written when the source names none.
constexpr std::string_view kFixedId = "[<F5DD2E05F09FFF4C81FB1D28F22ED7A9><F5DD2E05F09FFF4C81FB1D28F22ED7A9>]";

std::string Entry(uint64_t offset, unsigned generation, char kind)
{
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010llu %05u %c\r\n", static_cast<unsigned long long>(offset), generation, kind);
    return entry;
}

size_t SkipBlanks(std::string_view text, size_t at)
{
    while (at < text.size() && IsBlankByte(text[at]))
        ++at;
    return at;
}

size_t SkipDigits(std::string_view text, size_t at)
{
    while (at < text.size() && text[at] >= '0' && text[at] <= '9')
        ++at;
    return at;
}

// "n g R" at `at`; the end of the reference, or npos.
size_t ReferenceEnd(std::string_view text, size_t at)
{
    const size_t number = SkipDigits(text, at);
    if (number == at)
        return std::string_view::npos;
    const size_t gap = SkipBlanks(text, number);
    const size_t generation = SkipDigits(text, gap);
    if (gap == number || generation == gap)
        return std::string_view::npos;
    const size_t r = SkipBlanks(text, generation);
    if (r == generation || r >= text.size() || text[r] != 'R')
        return std::string_view::npos;
    return r + 1;
}

// A "<< ... >>" dictionary at `at`, nested ones included; end, or npos.
size_t DictionaryEnd(std::string_view text, size_t at)
{
    int depth = 0;
    for (size_t i = at; i + 1 < text.size(); ++i) {
        if (text[i] == '<' && text[i + 1] == '<') {
            ++depth;
            ++i;
        } else if (text[i] == '>' && text[i + 1] == '>') {
            ++i;
            if (--depth == 0)
                return i + 1;
        }
    }
    return std::string_view::npos;
}

// The value after key `name`, skipping blanks; start index or npos.
size_t ValueStart(std::string_view text, std::string_view name)
{
    const size_t key = text.find(name);
    return key == std::string_view::npos ? key : SkipBlanks(text, key + name.size());
}

void ReadEncrypt(std::string_view trailer, TrailerCarryOver& out)
{
    const size_t value = ValueStart(trailer, "/Encrypt");
    if (value == std::string_view::npos)
        return;
    out.encrypted = true;
    if (size_t end = ReferenceEnd(trailer, value); end != std::string_view::npos) {
        out.encryptValue = std::string(trailer.substr(value, end - value));
        out.encryptObject = LeadingNumber(out.encryptValue);
    } else if (trailer.substr(value, 2) == "<<" && (end = DictionaryEnd(trailer, value)) != std::string_view::npos) {
        out.encryptValue = std::string(trailer.substr(value, end - value));
    }
}

}  // namespace

void CrossReference::Define(int32_t number, uint64_t offset)
{
    if (number > 0)
        m_offsets[number] = offset;
}

void CrossReference::DefineIfAbsent(int32_t number, uint64_t offset)
{
    if (number > 0)
        m_offsets.emplace(number, offset);
}

int64_t CrossReference::Size() const
{
    return m_offsets.empty() ? 1 : int64_t{m_offsets.rbegin()->first} + 1;
}

std::string CrossReference::Table() const
{
    std::string table = "xref\r\n";
    if (Size() - 1 > kLargestDenseNumber) {
        table += "0 1\r\n" + Entry(0, 65535, 'f');
        for (auto run = m_offsets.begin(); run != m_offsets.end();) {
            auto end = run;
            int32_t last = run->first;
            while (std::next(end) != m_offsets.end() && std::next(end)->first == last + 1)
                last = (++end)->first;
            table += std::to_string(run->first) + " " + std::to_string(last - run->first + 1) + "\r\n";
            for (++end; run != end; ++run)
                table += Entry(run->second, 0, 'n');
        }
        return table;
    }
    const auto size = static_cast<int32_t>(Size());
    // Free entries form a chain from entry 0 through every unused number.
    std::vector<int32_t> nextFree(static_cast<size_t>(size), 0);
    int32_t following = 0;
    for (int32_t n = size - 1; n >= 0; --n)
        if (!IsDefined(n)) {
            nextFree[static_cast<size_t>(n)] = following;
            following = n;
        }
    table.reserve(table.size() + 32 + static_cast<size_t>(size) * 20);
    table += "0 " + std::to_string(size) + "\r\n";
    for (int32_t n = 0; n < size; ++n) {
        const auto found = m_offsets.find(n);
        if (found != m_offsets.end())
            table += Entry(found->second, 0, 'n');
        else
            table += Entry(static_cast<uint64_t>(nextFree[static_cast<size_t>(n)]), n == 0 ? 65535 : 0, 'f');
    }
    return table;
}

TrailerCarryOver ReadTrailerCarryOver(std::string_view firstTrailer, std::string_view lastTrailer)
{
    const bool firstEncrypted = firstTrailer.find("/Encrypt") != std::string_view::npos;
    const std::string_view chosen = firstEncrypted ? firstTrailer : lastTrailer;
    TrailerCarryOver out;
    ReadEncrypt(chosen, out);
    const size_t id = ValueStart(chosen, "/ID");
    if (id != std::string_view::npos && id < chosen.size() && chosen[id] == '[') {
        const size_t close = chosen.find(']', id);
        if (close != std::string_view::npos)
            out.idValue = std::string(chosen.substr(id, close + 1 - id));
    }
    const size_t info = ValueStart(chosen, "/Info");
    if (info != std::string_view::npos && ReferenceEnd(chosen, info) != std::string_view::npos)
        out.infoObject = LeadingNumber(chosen.substr(info));
    return out;
}

std::string TrailerExtraEntries(const TrailerCarryOver& source, const CrossReference& written)
{
    std::string entries;
    if (source.infoObject > 0 && written.IsDefined(source.infoObject))
        entries += "/Info " + std::to_string(source.infoObject) + " 0 R";
    const bool encryptKept =
        !source.encryptValue.empty() && (source.encryptObject == 0 || written.IsDefined(source.encryptObject));
    if (encryptKept)
        entries += "/Encrypt " + source.encryptValue;
    // Keys of an encrypted file were made with its own identifier, or none.
    if (!source.idValue.empty())
        entries += "/ID" + source.idValue;
    else if (!source.encrypted)
        entries += "/ID" + std::string(kFixedId);
    return entries;
}

}  // namespace standard
