#include "engine_standard/CrossReference.h"

#include "pdf/syntax/ByteText.h"
#include "pdf/syntax/PdfStrings.h"
#include "pdf/streams/TableEntries.h"
#include "pdf/streams/TableSections.h"

#include <algorithm>

namespace standard {
namespace {

// The file identifier written when the source names none.
constexpr std::string_view kFixedId = "[<F5DD2E05F09FFF4C81FB1D28F22ED7A9><F5DD2E05F09FFF4C81FB1D28F22ED7A9>]";

// The table goes to the writer in pieces of about this size.
constexpr size_t kTablePiece = size_t{1} << 20;

size_t SkipBlanks(std::string_view text, size_t at)
{
    while (at < text.size() && pdf::IsBlankByte(text[at]))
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
        out.encryptObject = pdf::LeadingNumber(out.encryptValue);
    } else if (trailer.substr(value, 2) == "<<" && (end = DictionaryEnd(trailer, value)) != std::string_view::npos) {
        out.encryptValue = std::string(trailer.substr(value, end - value));
    }
}

}  // namespace

// Walks the numbers a table lists, section by section; every step moves
// forward only.
class CrossReference::ListedNumbers {
public:
    ListedNumbers(const std::vector<pdf::TableSection>& sections, const pdf::WideNumberTable<uint64_t>& places)
        : m_sections(sections), m_places(places), m_number(sections.empty() ? 0 : sections.front().first)
    {
    }

    bool Done() const { return m_section >= m_sections.size(); }
    int32_t Number() const { return static_cast<int32_t>(m_number); }
    bool AtSectionStart() const { return m_number == m_sections[m_section].first; }
    int64_t SectionCount() const { return m_sections[m_section].count; }
    // The place of the number, or kNone when it is not defined.
    uint64_t Defined() const { return m_places.Get(Number()); }

    void Advance()
    {
        if (m_sections[m_section].Holds(m_number + 1)) {
            ++m_number;
            return;
        }
        if (++m_section < m_sections.size())
            m_number = m_sections[m_section].first;
    }

private:
    const std::vector<pdf::TableSection>& m_sections;
    const pdf::WideNumberTable<uint64_t>& m_places;
    size_t m_section = 0;
    int64_t m_number = 0;   // 64-bit: the step past the highest number never overflows
};

uint64_t CrossReference::Place(uint64_t offset, int32_t generation)
{
    return (offset & ((uint64_t{1} << kGenerationShift) - 1)) |
           (static_cast<uint64_t>(generation & 0xFFFF) << kGenerationShift);
}

void CrossReference::Define(int32_t number, uint64_t offset, int32_t generation)
{
    if (number <= 0)
        return;
    m_places.Set(number, Place(offset, generation));
    m_highest = std::max(m_highest, number);
}

void CrossReference::DefineIfAbsent(int32_t number, uint64_t offset)
{
    if (number > 0 && !m_places.Contains(number))
        Define(number, offset, 0);
}

bool CrossReference::IsDefined(int32_t number) const
{
    return number > 0 && m_places.Contains(number);
}

int32_t CrossReference::Generation(int32_t number) const
{
    const uint64_t place = number > 0 ? m_places.Get(number) : kNone;
    return place == kNone ? 0 : static_cast<int32_t>(place >> kGenerationShift);
}

int64_t CrossReference::Size() const
{
    return int64_t{m_highest} + 1;
}

int64_t CrossReference::Count(int32_t highest) const
{
    if (highest >= m_highest)
        return static_cast<int64_t>(m_places.Count());
    int64_t count = 0;
    m_places.ForEach([&count, highest](int32_t number, uint64_t) { count += number <= highest; });
    return count;
}

void CrossReference::WriteTable(const std::function<void(std::string_view)>& write) const
{
    // Two walks over the table: a copy of its numbers cost 4 bytes an
    // object at the repair's peak.
    pdf::TableSectionPlan plan;
    int32_t last = 0;
    m_places.ForEach([&plan, &last](int32_t number, uint64_t) {
        plan.Count(number);
        last = number;
    });
    plan.EndCount(last);
    m_places.ForEach([&plan](int32_t number, uint64_t) { plan.Place(number); });
    const std::vector<pdf::TableSection> sections = plan.Finish();

    std::string piece = "xref\r\n";
    // As much room as the table takes, up to a piece: a million-entry
    // table is written in pieces, a ten-entry one needs no mebibyte.
    piece.reserve(std::min<size_t>(kTablePiece, 20 * static_cast<size_t>(pdf::ListedEntries(sections))) + 64);
    // Free entries form a chain from entry 0 through every listed unused
    // number: `next` runs ahead of the walk to the following one.
    ListedNumbers walk(sections, m_places);
    ListedNumbers next(sections, m_places);
    for (; !walk.Done(); walk.Advance()) {
        if (piece.size() >= kTablePiece) {
            write(piece);
            piece.clear();
        }
        if (walk.AtSectionStart())
            piece += std::to_string(walk.Number()) + " " + std::to_string(walk.SectionCount()) + "\r\n";
        if (const uint64_t defined = walk.Defined(); defined != kNone) {
            pdf::AppendTableEntry(piece, static_cast<int64_t>(defined & ((uint64_t{1} << kGenerationShift) - 1)),
                                  static_cast<int64_t>(defined >> kGenerationShift), 'n', "\r\n");
            continue;
        }
        while (!next.Done() && (next.Number() <= walk.Number() || next.Defined() != kNone))
            next.Advance();
        const int32_t following = next.Done() ? 0 : next.Number();
        pdf::AppendTableEntry(piece, following, walk.Number() == 0 ? 65535 : 0, 'f', "\r\n");
    }
    write(piece);
}

TrailerCarryOver ReadTrailerCarryOver(std::string_view firstTrailer, std::string_view lastTrailer)
{
    const bool firstEncrypted = firstTrailer.find("/Encrypt") != std::string_view::npos;
    const std::string_view chosen = firstEncrypted ? firstTrailer : lastTrailer;
    TrailerCarryOver out;
    ReadEncrypt(chosen, out);
    const size_t id = ValueStart(chosen, "/ID");
    if (id != std::string_view::npos && id < chosen.size() && chosen[id] == '[') {
        const size_t end = pdf::ArrayEnd(chosen, id);
        if (end != std::string_view::npos)
            out.idValue = std::string(chosen.substr(id, end - id));
    }
    const size_t info = ValueStart(chosen, "/Info");
    if (info != std::string_view::npos && ReferenceEnd(chosen, info) != std::string_view::npos)
        out.infoObject = pdf::LeadingNumber(chosen.substr(info));
    return out;
}

std::string TrailerExtraEntries(const TrailerCarryOver& source, const CrossReference& written)
{
    std::string entries;
    if (source.infoObject > 0 && written.IsDefined(source.infoObject))
        entries += "/Info " + std::to_string(source.infoObject) + " " +
                   std::to_string(written.Generation(source.infoObject)) + " R";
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
