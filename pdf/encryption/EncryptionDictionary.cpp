/*
 * Finds and interprets the encryption dictionary of a source that may be damaged.
 * ReadSourceEncryption walks the /Encrypt entries from the end, follows each to its dictionary
 * through Resolve, and adds the identifier that stands nearest. If none of them can be read,
 * FindByContent looks for an object that reads as such a dictionary. Both ways go through
 * Interpret, which checks the entries and sets the lengths that the key derivation relies on.
 */
#include "pdf/encryption/EncryptionDictionary.h"

#include "pdf/syntax/ByteSearch.h"
#include "pdf/syntax/PdfCharacters.h"
#include "pdf/syntax/PdfDictionary.h"
#include "pdf/syntax/PdfStrings.h"
#include "pdf/syntax/SourceKeywords.h"

#include <charconv>

namespace pdf {
namespace {

// How far from the /Encrypt entry its trailer's /ID may stand, and how far
// an object's header from its entries.
constexpr size_t kTrailerReach = 4096;
// How many /Encrypt entries, or dictionaries naming /Standard, are tried.
constexpr int kMostCandidates = 8;

// A key counts as a whole name when one of these follows it, so /EncryptMetadata is not taken for
// /Encrypt.
bool IsDelimiter(char c)
{
    return pdf::IsPdfWhite(c) || c == '/' || c == '<' || c == '>' || c == '[' || c == ']' || c == '(' || c == ')';
}

size_t SkipWhite(std::string_view text, size_t at)
{
    while (at < text.size() && pdf::IsPdfWhite(text[at]))
        ++at;
    return at;
}

// Positions just past each whole-name occurrence of `key`.
template <typename Visit>
void ForEachKey(std::string_view text, std::string_view key, Visit visit)
{
    for (size_t at = FindBytes(text, key); at != std::string_view::npos; at = FindBytes(text, key, at + 1)) {
        const size_t end = at + key.size();
        // A key that ends exactly at the end of the text is passed over, as it has no value.
        if (end < text.size() && IsDelimiter(text[end]))
            visit(at, end);
    }
}

// The same, newest (last) first, until `visit` returns true, for at most
// `attempts` occurrences: each visit may search the whole source, and a
// hostile file may repeat the key endlessly.
template <typename Visit>
void ForEachKeyFromEnd(const SourceKeywords* found, std::string_view text, std::string_view key, int attempts,
                       Visit visit)
{
    const KeywordPlaces keys = PlacesOf(found, text, key);
    // At position 0 the walk has to end, because at - 1 would wrap around to the largest size_t.
    for (size_t at = keys.Last(); at != std::string_view::npos && attempts > 0;
         at = at == 0 ? std::string_view::npos : keys.Last(at - 1)) {
        const size_t end = at + key.size();
        if (end < text.size() && IsDelimiter(text[end])) {
            // Longer names that merely begin with the key do not use up an attempt.
            --attempts;
            if (visit(at, end))
                return;
        }
    }
}

std::optional<int64_t> Integer(std::string_view value)
{
    int64_t number = 0;
    const char* begin = value.data();
    // from_chars accepts a minus sign but no plus sign, so the plus is stepped over.
    if (!value.empty() && value[0] == '+')
        ++begin;
    const auto [end, error] = std::from_chars(begin, value.data() + value.size(), number);
    // The whole value must be a number that fits: "128" is read, while "12 0 R" or an empty value
    // gives nothing. An entry written as a reference therefore counts as missing.
    if (error != std::errc{} || end != value.data() + value.size())
        return std::nullopt;
    return number;
}

std::optional<int64_t> IntegerEntry(const Dictionary& dict, std::string_view key)
{
    const DictionaryEntry* entry = dict.Find(key);
    return entry == nullptr ? std::nullopt : Integer(entry->value);
}

std::string StringEntry(const Dictionary& dict, std::string_view key)
{
    const DictionaryEntry* entry = dict.Find(key);
    size_t end = 0;
    if (entry == nullptr)
        return {};
    // A missing entry and an unreadable string both become empty. Interpret then refuses a short
    // /O or /U, and the key derivation checks the length of /OE or /UE.
    return ReadStringValue(entry->value, 0, end).value_or(std::string{});
}

// The method a crypt filter name stands for under /CF; nullopt when the
// filter is not defined or uses an unknown method.
std::optional<CryptMethod> FilterMethod(const Dictionary& encrypt, std::string_view name)
{
    // This name is predefined by the format and needs no entry under /CF.
    if (name == "/Identity")
        return CryptMethod::Identity;
    const DictionaryEntry* filters = encrypt.Find("/CF");
    if (filters == nullptr)
        return std::nullopt;
    // Goes down two levels: with /CF << /StdCF << /CFM /AESV2 >> >>, the name /StdCF leads to
    // /AESV2. A filter without /CFM counts as /None.
    const Dictionary table = ReadDictionary(filters->value, 0);
    const DictionaryEntry* filter = table.Find(name);
    if (filter == nullptr)
        return std::nullopt;
    const Dictionary entries = ReadDictionary(filter->value, 0);
    const DictionaryEntry* method = entries.Find("/CFM");
    const std::string_view cfm = method == nullptr ? "/None" : method->value;
    if (cfm == "/None")
        return CryptMethod::Identity;
    if (cfm == "/V2")
        return CryptMethod::Rc4;
    if (cfm == "/AESV2")
        return CryptMethod::AesV2;
    if (cfm == "/AESV3")
        return CryptMethod::AesV3;
    return std::nullopt;
}

// /StmF or /StrF of a /V 4 or 5 dictionary; /Identity when absent.
std::optional<CryptMethod> DataMethod(const Dictionary& encrypt, std::string_view key, std::string* name)
{
    const DictionaryEntry* entry = encrypt.Find(key);
    const std::string_view value = entry == nullptr ? "/Identity" : entry->value;
    if (name != nullptr)
        *name = std::string(value);
    return FilterMethod(encrypt, value);
}

bool ReadMethods(const Dictionary& dict, EncryptionDictionary& out)
{
    // These versions have no crypt filters, so /StmF and /StrF are not looked at and
    // streamFilterName keeps its default.
    if (out.v == 1 || out.v == 2) {
        out.streams = out.strings = CryptMethod::Rc4;
        return true;
    }
    const auto streams = DataMethod(dict, "/StmF", &out.streamFilterName);
    const auto strings = DataMethod(dict, "/StrF", nullptr);
    // One unknown method refuses the whole dictionary, even if the other one is known.
    if (!streams || !strings)
        return false;
    out.streams = *streams;
    out.strings = *strings;
    return true;
}

std::optional<EncryptionDictionary> Interpret(const Dictionary& dict)
{
    const DictionaryEntry* filter = dict.Find("/Filter");
    if (filter == nullptr || filter->value != "/Standard")
        return std::nullopt;
    EncryptionDictionary out;
    out.v = static_cast<int>(IntegerEntry(dict, "/V").value_or(0));
    out.r = static_cast<int>(IntegerEntry(dict, "/R").value_or(0));
    const auto p = IntegerEntry(dict, "/P");
    // A missing /V or /R was read as 0 and fails here. /P has no default, because its value goes
    // into the key.
    if (!p || (out.v != 1 && out.v != 2 && out.v != 4 && out.v != 5) || out.r < 2 || out.r > 6)
        return std::nullopt;
    // Some files write the permissions as an unsigned number. Going through uint32_t keeps the low
    // 32 bits, so 4294967292 and -4 both give -4.
    out.p = static_cast<int32_t>(static_cast<uint32_t>(*p));
    const int64_t bits = IntegerEntry(dict, "/Length").value_or(40);
    // /Length is in bits and keyLength in bytes, so 128 gives 16. /V 1 and /V 5 have fixed lengths
    // and ignore the entry.
    out.keyLength = out.v == 1 ? 5 : out.v == 5 ? 32 : static_cast<size_t>(bits / 8);
    if (out.r == 2)
        out.keyLength = 5;
    // A negative /Length of a byte or more turns into a huge size_t and is caught by the upper
    // bound.
    if (out.keyLength < 5 || out.keyLength > 32)
        return std::nullopt;
    if (out.v == 4)
        out.keyLength = 16;
    out.o = StringEntry(dict, "/O");
    out.u = StringEntry(dict, "/U");
    out.oe = StringEntry(dict, "/OE");
    out.ue = StringEntry(dict, "/UE");
    const DictionaryEntry* metadata = dict.Find("/EncryptMetadata");
    // Anything but the exact word false, a missing entry included, means that metadata is
    // encrypted, as the format's default has it.
    out.encryptMetadata = metadata == nullptr || metadata->value != "false";
    // From revision 5 on, /O and /U hold a 32-byte hash and two salts of 8 bytes, 48 in all. The
    // key derivation cuts these parts out at fixed offsets, and substr would throw on a string
    // that ends before them.
    const size_t checkSize = out.r >= 5 ? 48 : 32;
    if (out.o.size() < checkSize || out.u.size() < checkSize || !ReadMethods(dict, out))
        return std::nullopt;
    return out;
}

// The text of the last object "number generation obj" in the source.
std::string_view LastObjectText(std::string_view source, int64_t number, int64_t generation)
{
    const std::string header = std::to_string(number) + " " + std::to_string(generation) + " obj";
    size_t found = std::string_view::npos;
    // A digit before the match means a longer number: "12 0 obj" also occurs inside "112 0 obj".
    // The search goes on to the last match, because an update appends the newer version of an
    // object.
    for (size_t at = FindBytes(source, header); at != std::string_view::npos; at = FindBytes(source, header, at + 1))
        if (at == 0 || !pdf::IsPdfDigit(source[at - 1]))
            found = at;
    if (found == std::string_view::npos)
        return {};
    // Without an endobj the text runs to the end of the source, so a cut-off last object can still
    // be tried.
    const size_t end = FindBytes(source, "endobj", found);
    return source.substr(found, end == std::string_view::npos ? std::string_view::npos : end - found);
}

// The dictionary an /Encrypt value names: a reference to an object, or a
// dictionary written in place.
std::optional<EncryptionDictionary> Resolve(std::string_view source, size_t valueAt)
{
    // A dictionary written in place belongs to no object of its own, so its number stays 0.
    if (source.substr(valueAt, 2) == "<<")
        return Interpret(ReadDictionary(source, valueAt));
    // A reference such as "12 0 R" is short, so 32 bytes are enough to look at; it gives the
    // fields 12 and 0.
    const std::string_view rest = source.substr(valueAt, 32);
    size_t at = 0;
    int64_t fields[2] = {0, 0};
    for (int64_t& field : fields) {
        at = SkipWhite(rest, at);
        const size_t begin = at;
        while (at < rest.size() && pdf::IsPdfDigit(rest[at]))
            ++at;
        // Without digits the piece is empty and Integer returns nothing, which ends the attempt.
        const auto number = Integer(rest.substr(begin, at - begin));
        if (!number)
            return std::nullopt;
        field = *number;
    }
    at = SkipWhite(rest, at);
    // Object 0 is not a usable object, and the number must fit the int32_t that keeps it.
    if (at >= rest.size() || rest[at] != 'R' || fields[0] <= 0 || fields[0] > INT32_MAX)
        return std::nullopt;
    auto dict = Interpret(ReadObjectDictionary(LastObjectText(source, fields[0], fields[1])));
    if (dict)
        dict->number = static_cast<int32_t>(fields[0]);
    return dict;
}

// The first string of the /ID array nearest to `near`.
std::string FirstIdNear(std::string_view source, size_t near)
{
    // The window reaches 4096 bytes to either side: for an entry at 10000 it covers 5904 up to
    // 14096. Near the start of the source it begins at 0.
    const size_t from = near > kTrailerReach ? near - kTrailerReach : 0;
    const std::string_view window = source.substr(from, 2 * kTrailerReach);
    std::string best;
    size_t bestDistance = std::string_view::npos;
    ForEachKey(window, "/ID", [&](size_t key, size_t end) {
        size_t at = SkipWhite(window, end);
        if (at >= window.size() || window[at] != '[')
            return;
        size_t stringEnd = 0;
        const auto first = ReadStringValue(window, SkipWhite(window, at + 1), stringEnd);
        // Positions in the window are moved back to source positions first. A source with updates
        // may have several identifiers in reach; with near at 10000, one at 9950 wins over one at
        // 10200.
        const size_t distance = from + key > near ? from + key - near : near - from - key;
        if (first && distance < bestDistance) {
            best = *first;
            bestDistance = distance;
        }
    });
    return best;
}

// The last object whose dictionary reads as a standard encryption dictionary.
std::optional<EncryptionDictionary> FindByContent(std::string_view source, const SourceKeywords* keywords)
{
    std::optional<EncryptionDictionary> found;
    ForEachKeyFromEnd(keywords, source, "/Standard", kMostCandidates, [&](size_t key, size_t) {
        const size_t from = key > kTrailerReach ? key - kTrailerReach : 0;
        // The space in " obj" keeps endobj from matching, so this finds the closest object header
        // before the name.
        const size_t obj = source.substr(from, key - from).rfind(" obj");
        if (obj == std::string_view::npos)
            return false;
        // Steps back over the digits and spaces of the header, then forward over leading spaces.
        // In "\n12 0 obj" the walk back stops at the line break and begin lands on the 1.
        size_t begin = source.find_last_not_of(" 0123456789", from + obj);
        begin = source.find_first_not_of(' ', begin == std::string_view::npos ? 0 : begin + 1);
        const std::string_view object = source.substr(begin, key - begin + kTrailerReach);
        // The text is cut at endobj, so that entries of the next object are not read as part of
        // this one.
        auto dict = Interpret(ReadObjectDictionary(object.substr(0, object.find("endobj"))));
        const auto number = Integer(object.substr(0, object.find(' ')));
        if (!dict || !number || *number <= 0 || *number > INT32_MAX)
            return false;
        dict->number = static_cast<int32_t>(*number);
        // CheckEncryptionAccess uses this to tell a lost identifier from a wrong password; firstId
        // stays empty on this path.
        dict->namedByTrailer = false;
        found = std::move(dict);
        return true;
    });
    return found;
}

}  // namespace

std::optional<EncryptionDictionary> ReadEncryptionDictionary(std::string_view source)
{
    return ReadSourceEncryption(source).dictionary;
}

SourceEncryption ReadSourceEncryption(std::string_view source, const SourceKeywords* keywords)
{
    // The newest update comes last; the last entry that can be read counts.
    SourceEncryption found;
    ForEachKeyFromEnd(keywords, source, "/Encrypt", kMostCandidates, [&](size_t key, size_t end) {
        // Set before the dictionary is read, so that an entry which leads nowhere still marks the
        // source as encrypted, not as plain.
        found.named = true;
        auto dict = Resolve(source, SkipWhite(source, end));
        if (!dict)
            return false;
        dict->firstId = FirstIdNear(source, key);
        found.dictionary = std::move(dict);
        return true;
    });
    // Also reached when /Encrypt is present but could not be resolved, for example when its object
    // number is damaged.
    if (!found.dictionary)
        found.dictionary = FindByContent(source, keywords);
    return found;
}

}  // namespace pdf
