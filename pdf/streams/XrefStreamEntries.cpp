/*
 * Walks the rows of a PDF cross-reference stream and hands each uncompressed object's number, byte
 * offset and generation to a callback. The dictionary is read first for the column widths and the
 * object number ranges, then the data is decoded as a whole, and only then are rows cut from it.
 * Decoding takes plain, hex or Flate data, the last with PNG row prediction undone if declared.
 * Widths or filters it can't handle yield no entries instead of an error. Long loops also stop
 * once IsProcessRunning() turns false, so a walk may end early.
 */
#include "pdf/streams/XrefStreamEntries.h"

#include "pdf/syntax/ByteText.h"
#include "pdf/streams/FlateData.h"
#include "pdf/syntax/PdfDictionary.h"
#include "pdf/syntax/References.h"
#include "runstate/RecoveryJob.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace pdf {
namespace {

// Cross-reference data is a few bytes per object: no real table inflates
// past this.
constexpr uint64_t kLargestTable = uint64_t{64} << 20;

// Every run of digits counts as a number and anything else merely separates, so "[1 2 1]" gives 1,
// 2, 1 and no result is ever negative.
std::vector<int64_t> Numbers(std::string_view value)
{
    std::vector<int64_t> numbers;
    for (size_t at = 0; at < value.size();) {
        if (value[at] < '0' || value[at] > '9') {
            ++at;
            continue;
        }
        int64_t number = 0;
        // Digits past 2^40 are consumed but dropped, which keeps the multiplication from
        // overflowing int64_t.
        for (; at < value.size() && value[at] >= '0' && value[at] <= '9'; ++at)
            number = number < (int64_t{1} << 40) ? number * 10 + (value[at] - '0') : number;
        numbers.push_back(number);
    }
    return numbers;
}

int64_t NumberEntry(const Dictionary& dictionary, std::string_view key, int64_t otherwise)
{
    const DictionaryEntry* entry = dictionary.Find(key);
    return entry == nullptr ? otherwise : LeadingNumber(entry->value);
}

// Blanks are skipped and '>' ends the data; any other non-hex byte rejects the whole of it.
std::optional<std::string> HexDecoded(std::string_view data)
{
    std::string out;
    int high = -1;
    for (const char c : data) {
        if (c == '>')
            break;
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (IsBlankByte(c))
            continue;
        else
            return std::nullopt;
        if (high < 0) {
            high = digit;
        } else {
            out += static_cast<char>(high * 16 + digit);
            high = -1;
        }
    }
    // An odd last digit is the high half of a byte, so "4A7>" gives 4A 70.
    if (high >= 0)
        out += static_cast<char>(high * 16);
    return out;
}

// Undoes the PNG predictors (None, Sub, Up, Average, Paeth) over rows of
// `columns` bytes, each after its predictor byte.
std::optional<std::string> Unpredicted(std::string_view data, size_t columns)
{
    if (columns == 0)
        return std::nullopt;
    std::string out;
    // The row above the first counts as all zeros.
    std::string previous(columns, '\0');
    // An incomplete last row is dropped: with 4 columns a row takes 5 bytes, so 12 bytes give two
    // rows.
    for (size_t row = 0; row + columns + 1 <= data.size() && IsProcessRunning(); row += columns + 1) {
        const auto kind = static_cast<unsigned char>(data[row]);
        std::string line(data.substr(row + 1, columns));
        for (size_t i = 0; i < columns; ++i) {
            // Reads from `line`, already restored up to here, because the predictors build on
            // decoded bytes.
            const int left = i > 0 ? static_cast<unsigned char>(line[i - 1]) : 0;
            const int up = static_cast<unsigned char>(previous[i]);
            const int upLeft = i > 0 ? static_cast<unsigned char>(previous[i - 1]) : 0;
            int add = 0;
            switch (kind) {
            case 0: break;
            case 1: add = left; break;
            case 2: add = up; break;
            case 3: add = (left + up) / 2; break;
            case 4: {
                const int p = left + up - upLeft;
                const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
                // Ties go to left, then up: left 3, up 5, upLeft 4 give p 4 and distances 1, 1, 0,
                // so upLeft is taken.
                add = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
                break;
            }
            default: return std::nullopt;
            }
            // The cast back to a byte wraps modulo 256: 250 plus 10 gives 4.
            line[i] = static_cast<char>(static_cast<unsigned char>(line[i]) + add);
        }
        out += line;
        previous = line;
    }
    return out;
}

std::optional<std::string> Decoded(const Dictionary& dictionary, std::string_view data)
{
    const DictionaryEntry* filter = dictionary.Find("/Filter");
    if (filter == nullptr)
        return std::string(data);
    // One filter, alone or in an array of one.
    const auto only = [&filter](std::string_view name) {
        return filter->value.find(name) != std::string_view::npos &&
               std::count(filter->value.begin(), filter->value.end(), '/') == 1;
    };
    if (only("/ASCIIHexDecode"))
        return HexDecoded(data);
    if (!only("/FlateDecode"))
        return std::nullopt;
    bool complete = false;
    // `complete` isn't consulted, so what Inflate returns is used even when the data breaks off.
    std::string inflated = Inflate(data, kLargestTable, complete);
    const DictionaryEntry* parameters = dictionary.Find("/DecodeParms");
    if (parameters == nullptr)
        return inflated;
    const Dictionary predictor = ReadDictionary(parameters->value, parameters->value.find("<<"));
    const int64_t kind = NumberEntry(predictor, "/Predictor", 1);
    if (kind == 1)
        return inflated;
    // From 10 upwards every value is handled alike, since each row names its own predictor.
    if (kind < 10)
        return std::nullopt;
    return Unpredicted(inflated, static_cast<size_t>(NumberEntry(predictor, "/Columns", 1)));
}

// Big-endian: bytes 01 02 give 258, and width 0 gives 0. The caller makes sure the row holds the
// bytes.
uint64_t Field(std::string_view row, size_t at, int64_t width)
{
    uint64_t value = 0;
    for (int64_t i = 0; i < width; ++i)
        value = value << 8 | static_cast<unsigned char>(row[at + static_cast<size_t>(i)]);
    return value;
}

}  // namespace

void ForEachXrefStreamEntry(std::string_view dictionaryText, std::string_view data,
                            const std::function<void(int64_t number, uint64_t offset, int32_t generation)>& entry)
{
    const Dictionary dictionary = ReadObjectDictionary(dictionaryText);
    const DictionaryEntry* w = dictionary.Find("/W");
    if (w == nullptr)
        return;
    const std::vector<int64_t> widths = Numbers(w->value);
    // These limits let the offset fit 64 bits and the generation an int32_t, and keep a row at
    // least one byte long.
    if (widths.size() != 3 || widths[0] > 1 || widths[1] < 1 || widths[1] > 8 || widths[2] > 2)
        return;
    std::vector<int64_t> index = {0, NumberEntry(dictionary, "/Size", 0)};
    // /Index holds pairs of first number and count; without it one section runs from 0 to /Size.
    if (const DictionaryEntry* given = dictionary.Find("/Index"))
        index = Numbers(given->value);
    const auto rows = Decoded(dictionary, data);
    if (!rows)
        return;
    const auto rowSize = static_cast<size_t>(widths[0] + widths[1] + widths[2]);
    size_t at = 0;
    for (size_t section = 0; section + 1 < index.size() && IsProcessRunning(); section += 2) {
        // `at` runs on across sections: with /Index [0 1 7 2], the second and third rows are
        // objects 7 and 8.
        for (int64_t i = 0; i < index[section + 1] && IsProcessRunning(); ++i, at += rowSize) {
            // Also bounds a count far larger than the data; entries already handed over stand.
            if (at + rowSize > rows->size())
                return;
            // A type column of width 0 means type 1. Other types are passed over, as their second
            // field is no file offset.
            const uint64_t type = widths[0] == 0 ? 1 : Field(*rows, at, widths[0]);
            if (type == 1)
                entry(index[section] + i, Field(*rows, at + static_cast<size_t>(widths[0]), widths[1]),
                      static_cast<int32_t>(Field(*rows, at + static_cast<size_t>(widths[0] + widths[1]), widths[2])));
        }
    }
}

}  // namespace pdf
