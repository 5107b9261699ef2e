#pragma once
// Searches over large byte ranges at memory speed: vector comparisons of a
// needle's first and last bytes (the library's memchr and memmem where those
// are not available) instead of a comparison at every byte. The scans and
// checks of whole sources go through these.
#include <cstddef>
#include <string_view>

namespace pdf {

// text.find(needle, from).
size_t FindBytes(std::string_view text, std::string_view needle, size_t from = 0);

// text.rfind(needle, before): the last `needle` that begins at or before
// `before`. Searches forward in blocks from the end, so that a file that
// lacks the needle costs one fast pass, not a comparison at every byte.
size_t FindLastBytes(std::string_view text, std::string_view needle, size_t before = std::string_view::npos);

// The line ends ('\r' or '\n') of one text, for a walk that mostly moves
// forward: each byte kind is looked for once by memchr and the position
// kept, so a text of LF-only lines is not searched for a CR at every line.
class LineEnds {
public:
    explicit LineEnds(std::string_view text) : m_text(text) {}

    // The first line end in [from, to) (to clamped to the text), or `to`
    // when there is none: bounding `to` bounds the work of one call.
    size_t Next(size_t from, size_t to);

private:
    // No `byte` stands in [from, at); at `at` stands one when `found`.
    struct Seen {
        size_t from = 0;
        size_t at = 0;
        bool found = false;
    };
    size_t NextOf(char byte, Seen& seen, size_t from, size_t to) const;

    std::string_view m_text;
    Seen m_cr;
    Seen m_lf;
};

// The places of one keyword in a text, for a walk that asks line by line:
// the text is searched ahead in large blocks, each stretch once, so a line
// costs a comparison rather than a search of its own.
class KeywordCursor {
public:
    KeywordCursor(std::string_view text, std::string_view keyword) : m_text(text), m_keyword(keyword) {}

    // Where the first keyword that lies wholly in [from, to) begins (`to`
    // clamped to the text), or `to` when none does. One call searches at
    // most a block past `to`.
    size_t Next(size_t from, size_t to);

private:
    std::string_view m_text;
    std::string_view m_keyword;
    // No keyword begins in [m_from, m_at); one begins at m_at when m_found.
    size_t m_from = 0;
    size_t m_at = 0;
    bool m_found = false;
    size_t m_ahead = 0;   // how far past the question the next search reaches (0: the least)
};

}  // namespace pdf
