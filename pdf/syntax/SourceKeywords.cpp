/*
 * Notes where a fixed set of keywords stands in a text in one pass, so that later searches become
 * binary searches in sorted lists. The constructor walks the text in stretches; NoteStretch picks
 * likely places, NoteAt compares them and Keep stores them. A list that is absent, as opposed to
 * empty, sends KeywordPlaces back to searching the bytes. Append joins the lists of a later range,
 * and Patched must be called after bytes change in place, because Places knows the text only by
 * its address and size.
 */
#include "pdf/syntax/SourceKeywords.h"

#include "pdf/syntax/ByteSearch.h"
#include "runstate/RecoveryJob.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pdf {
namespace {

using Lists = std::array<std::optional<std::vector<size_t>>, SourceKeywords::kKeywords.size()>;

// The running flag is asked after each stretch this long.
constexpr size_t kPollStretch = size_t{1} << 20;
// A keyword that stands more often than once in this many bytes is not
// kept: its places would cost more memory than searching costs time.
constexpr size_t kBytesPerKeptPlace = 256;
constexpr size_t kFewestKept = 4096;

// The two limits meet at 1 MiB: 1048576 / 256 is 4096. Shorter texts get the fixed floor, longer
// ones a share of their size.
size_t MostKept(size_t textSize) { return std::max(kFewestKept, textSize / kBytesPerKeptPlace); }

// A list over the limit is dropped whole and stays dropped, since a shortened one would pass for
// complete and make First and Last miss places.
void Keep(std::optional<std::vector<size_t>>& list, size_t at, size_t most)
{
    if (!list)
        return;
    if (list->size() >= most)
        list.reset();
    else
        list->push_back(at);
}

// Where each keyword stands in kKeywords.
size_t KindOf(std::string_view keyword)
{
    // A keyword that is not in the table gives kKeywords.size(), which Places tests for before
    // using it as an index.
    return static_cast<size_t>(std::find(SourceKeywords::kKeywords.begin(), SourceKeywords::kKeywords.end(), keyword) -
                               SourceKeywords::kKeywords.begin());
}

// The keywords that begin at `at`, and " obj" before an "obj" there. The
// byte after '/' tells the names apart, so each place costs at most one
// comparison.
void NoteAt(std::string_view text, size_t at, Lists& lists, size_t most)
{
    static const size_t kObj = KindOf("obj");
    static const size_t kSpacedObj = KindOf(" obj");
    static const size_t kXrefKeyword = KindOf("xref");
    static const size_t kStream = KindOf("stream");
    static const size_t kEndstream = KindOf("endstream");
    const std::string_view rest = text.substr(at);
    const auto note = [&](size_t kind) {
        if (rest.starts_with(SourceKeywords::kKeywords[kind]))
            Keep(lists[kind], at, most);
    };
    // The second byte is read below to tell the names apart.
    if (rest.size() < 2)
        return;
    switch (rest[0]) {
    case 'o':
        // The place kept for " obj" is that of its blank. It is looked for from the "o", so a
        // stretch that begins on the "o" notes it even though the blank lies in the stretch
        // before, and it is noted once.
        if (rest.starts_with("obj")) {
            Keep(lists[kObj], at, most);
            if (at > 0 && text[at - 1] == ' ')
                Keep(lists[kSpacedObj], at - 1, most);
        }
        break;
    case 'x':
        note(kXrefKeyword);
        break;
    // The "stream" inside "endstream" is noted as well, just as a plain search for "stream" would
    // find it.
    case 's':
        note(kStream);
        break;
    case 'e':
        note(kEndstream);
        break;
    case '/': {
        static const std::array<size_t, 5> kNames = {KindOf("/ObjStm"), KindOf("/XRef"), KindOf("/Encrypt"),
                                                    KindOf("/Standard"), KindOf("/C")};
        // The second letters O, X, E, S and C all differ, so the first match settles which name to
        // compare. The comparison is by prefix: "/Catalog" counts as a place of "/C".
        for (const size_t kind : kNames)
            if (SourceKeywords::kKeywords[kind][1] == rest[1]) {
                note(kind);
                break;
            }
        break;
    }
    default:
        break;
    }
}

#if defined(__SSE2__)
// Every keyword begins with '/', or is "obj" ('o', 'j' two on), "xref"
// ('x', 'f' three on), "stream" ('s', 'm' five on) or "endstream" ('e', 'm'
// eight on): those tests at sixteen places at once pass few places to the
// byte comparisons.
void NoteStretch(std::string_view text, size_t begin, size_t end, Lists& lists, size_t most)
{
    constexpr size_t kReach = 8;   // the farthest byte a test reads past its place
    const __m128i slash = _mm_set1_epi8('/');
    const __m128i o = _mm_set1_epi8('o');
    const __m128i j = _mm_set1_epi8('j');
    const __m128i x = _mm_set1_epi8('x');
    const __m128i f = _mm_set1_epi8('f');
    const __m128i s = _mm_set1_epi8('s');
    const __m128i e = _mm_set1_epi8('e');
    const __m128i m = _mm_set1_epi8('m');
    const char* const data = text.data();
    size_t at = begin;
    // The load at `at + 8` reads up to `at + 23`, hence the 24 bytes that must remain in the text.
    // Places stop at `end`, but the tests may read beyond it, so a keyword that crosses into the
    // next stretch is found where it begins and not twice.
    for (; at + 16 + kReach <= text.size() && at + 16 <= end; at += 16) {
        // b0 holds the bytes at sixteen places, and the others hold the bytes 2, 3, 5 and 8
        // further on, so lane k of each belongs to the place `at + k`.
        const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        const __m128i b2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + 2));
        const __m128i b3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + 3));
        const __m128i b5 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + 5));
        const __m128i b8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + 8));
        const __m128i names = _mm_cmpeq_epi8(b0, slash);
        const __m128i objs = _mm_and_si128(_mm_cmpeq_epi8(b0, o), _mm_cmpeq_epi8(b2, j));
        const __m128i tables = _mm_and_si128(_mm_cmpeq_epi8(b0, x), _mm_cmpeq_epi8(b3, f));
        const __m128i streams = _mm_and_si128(_mm_cmpeq_epi8(b0, s), _mm_cmpeq_epi8(b5, m));
        const __m128i ends = _mm_and_si128(_mm_cmpeq_epi8(b0, e), _mm_cmpeq_epi8(b8, m));
        const __m128i leads =
            _mm_or_si128(_mm_or_si128(names, objs), _mm_or_si128(tables, _mm_or_si128(streams, ends)));
        // Takes the lowest set bit and then clears it, so places come in rising order, which the
        // binary searches need. A mask of binary 10010 gives places 1 and 4.
        for (auto places = static_cast<unsigned>(_mm_movemask_epi8(leads)); places != 0; places &= places - 1)
            NoteAt(text, at + static_cast<size_t>(__builtin_ctz(places)), lists, most);
    }
    // The last places, too near the end of the stretch or text for a full load, are compared one
    // by one.
    for (; at < end; ++at)
        NoteAt(text, at, lists, most);
}
#else
// Without SSE2 each place goes to the byte comparison, with the same lists as the result.
void NoteStretch(std::string_view text, size_t begin, size_t end, Lists& lists, size_t most)
{
    for (size_t at = begin; at < end; ++at)
        NoteAt(text, at, lists, most);
}
#endif

}  // namespace

size_t KeywordPlaces::First(size_t from) const
{
    if (m_found == nullptr)
        return FindBytes(m_text, m_keyword, from);
    // The first place not before `from`: with places 10 and 40, `from` 10 gives 10, 11 gives 40
    // and 41 gives npos.
    const auto at = std::lower_bound(m_found->begin(), m_found->end(), from);
    return at == m_found->end() ? std::string_view::npos : *at;
}

size_t KeywordPlaces::Last(size_t before) const
{
    if (m_found == nullptr)
        return FindLastBytes(m_text, m_keyword, before);
    // upper_bound finds the first place past `before`, so the one ahead of it is the answer: with
    // places 10 and 40, `before` 40 gives 40, 39 gives 10 and 9 gives npos.
    const auto after = std::upper_bound(m_found->begin(), m_found->end(), before);
    return after == m_found->begin() ? std::string_view::npos : *std::prev(after);
}

SourceKeywords::SourceKeywords(std::string_view text) : SourceKeywords(text, 0, text.size()) {}

// The range limits where keywords may begin, while the whole text is passed so that one crossing
// `end` is still read. Ranges searched apart can then be joined with Append.
SourceKeywords::SourceKeywords(std::string_view text, size_t begin, size_t end,
                               const std::function<void(size_t, size_t)>& passed)
    : m_searched(text.data()), m_searchedSize(text.size())
{
    // An empty list says that the keyword was looked for and is not there; without this it would
    // read as not kept.
    for (auto& list : m_places)
        list.emplace();
    end = std::min(end, text.size());
    for (size_t from = begin; from < end; from += kPollStretch) {
        if (!IsProcessRunning()) {
            // A stopped search covers only part of the range, so its lists are dropped and later
            // questions go to the text itself.
            for (auto& list : m_places)
                list.reset();
            return;
        }
        const size_t to = std::min(end, from + kPollStretch);
        NoteStretch(text, from, to, m_places, MostKept(text.size()));
        if (passed)
            passed(from, to);
    }
}

void SourceKeywords::Append(SourceKeywords&& later)
{
    for (size_t k = 0; k < kKeywords.size(); ++k) {
        auto& list = m_places[k];
        // The limit is that of one pass over the whole text, and a list missing on either side
        // leaves the joined one incomplete. `later` must cover a range after this one, or the
        // order of places breaks.
        if (!list || !later.m_places[k] || list->size() + later.m_places[k]->size() > MostKept(m_searchedSize)) {
            list.reset();
            continue;
        }
        list->insert(list->end(), later.m_places[k]->begin(), later.m_places[k]->end());
    }
}

// Expects the text as it stands after the change, at the same address and size, with the patches
// in rising order. Only the surroundings of the patches are searched again.
void SourceKeywords::Patched(std::string_view text, const std::vector<std::pair<size_t, size_t>>& patches)
{
    for (size_t k = 0; k < kKeywords.size(); ++k) {
        if (!m_places[k] || patches.empty() || text.data() != m_searched || text.size() != m_searchedSize)
            continue;
        const std::string_view keyword = kKeywords[k];
        const std::vector<size_t>& old = *m_places[k];
        std::vector<size_t> places;
        places.reserve(old.size());
        auto next = old.begin();
        size_t searched = 0;   // places before this were settled
        for (const auto& [begin, end] : patches) {
            // A place that begins in [from, end) overlaps the patch.
            const size_t from = std::max(searched, begin >= keyword.size() - 1 ? begin - (keyword.size() - 1) : 0);
            // Places that end before the patch are untouched and carried over; those that overlap
            // it are then dropped and searched for afresh.
            for (; next != old.end() && *next < from; ++next)
                places.push_back(*next);
            while (next != old.end() && *next < end)
                ++next;
            // Ends so that a keyword beginning on the patch's last byte still fits and one
            // beginning at `end` does not. For "obj" and a patch from 100 to 104, the search
            // starts at 98 and the reach ends at 106, which allows places 98 to 103.
            const std::string_view reach = text.substr(0, std::min(text.size(), end + keyword.size() - 1));
            for (size_t at = FindBytes(reach, keyword, from); at != std::string_view::npos;
                 at = FindBytes(reach, keyword, at + 1))
                places.push_back(at);
            // Keeps patches that touch or overlap from noting a place twice: after a patch ending
            // at 104, the next search starts at 104 or later.
            searched = std::max(searched, end);
        }
        places.insert(places.end(), next, old.end());
        m_places[k] = std::move(places);
    }
}

KeywordPlaces SourceKeywords::Places(std::string_view text, std::string_view keyword) const
{
    const size_t kind = KindOf(keyword);
    // An unknown keyword or another text gets no list, which costs a search but gives a right
    // answer.
    if (kind == kKeywords.size() || text.data() != m_searched || text.size() != m_searchedSize)
        return {text, keyword, nullptr};
    const auto& found = m_places[kind];
    // The pointer leads into this object's own list, so the result must not be used after this
    // object is gone or Patched has replaced the list.
    return {text, keyword, found ? &*found : nullptr};
}

KeywordPlaces PlacesOf(const SourceKeywords* found, std::string_view text, std::string_view keyword)
{
    return found != nullptr ? found->Places(text, keyword) : KeywordPlaces(text, keyword, nullptr);
}

}  // namespace pdf
