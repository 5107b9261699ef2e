#include "pdf/syntax/ContentSyntax.h"

#include "pdf/syntax/PdfCharacters.h"
#include "pdf/syntax/PdfStrings.h"
#include "runstate/RecoveryJob.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

namespace {

// Deeper nesting than this is no page's: the content is left alone.
constexpr size_t kMaxDepth = 256;
// Rereadings of what the mending wrote, to let an inline image's end
// settle; content that would need more is written as the last left it.
constexpr int kMaxRereadings = 4;

// Optional sign and digits: what strict readers convert to a 64-bit integer.
bool IsInteger(std::string_view word)
{
    if (!word.empty() && (word.front() == '+' || word.front() == '-'))
        word.remove_prefix(1);
    return pdf::IsPdfDigits(word);
}

bool BeyondInt64(std::string_view integer)
{
    if (integer.front() == '+')
        integer.remove_prefix(1);
    int64_t value = 0;
    return std::from_chars(integer.data(), integer.data() + integer.size(), value).ec == std::errc::result_out_of_range;
}

// Components of an inline image's colour space, 0 when it cannot be told
// (a resource name, an array other than an indexed space).
int Components(std::string_view space)
{
    if (space == "/G" || space == "/DeviceGray" || space == "/CalGray" || space.starts_with("[/I") ||
        space.starts_with("[/Indexed") || space.starts_with("[ /I"))
        return 1;
    if (space == "/RGB" || space == "/DeviceRGB" || space == "/CalRGB")
        return 3;
    if (space == "/CMYK" || space == "/DeviceCMYK")
        return 4;
    return 0;
}

uint64_t Unsigned(std::string_view word)
{
    uint64_t value = 0;
    if (std::from_chars(word.data(), word.data() + word.size(), value).ec != std::errc{})
        return 0;
    return value;
}

class ContentReader {
public:
    // A reader that is not `writing` stops at the first change it finds.
    ContentReader(std::string_view text, bool writing) : m_text(text), m_writing(writing) {}

    // False when the content nests too deep to read.
    bool Read();

    bool changed = false;
    std::string out;

private:
    enum class Open : uint8_t { Array, Dictionary };

    // `replacement` in the place of [begin, end); in a check, the end.
    void Replace(size_t begin, size_t end, std::string_view replacement);
    void Blank(size_t begin, size_t end) { Replace(begin, end, std::string(end - begin, ' ')); }
    void Stray(size_t width);
    void OperatorRead();
    void CountValue();
    bool Push(Open kind);
    void LiteralString();
    void HexString();
    void Name();
    void Word();
    size_t InlineImageEnd(size_t afterBi) const;
    size_t SkipToken(size_t at) const;
    void CloseEverything();

    std::string_view m_text;
    bool m_writing = false;
    size_t m_at = 0;
    size_t m_copied = 0;   // bytes of the text already in `out`
    size_t m_operandsOut = 0;   // where in `out` the operands after the last operator begin
    std::array<Open, kMaxDepth> m_open{};
    std::array<bool, kMaxDepth> m_oddCount{};   // a dictionary's last key still waits for its value
    size_t m_depth = 0;
    uint64_t m_steps = 0;
    bool m_imageToEnd = false;
    bool m_commentToEnd = false;   // the last line is a comment: what closes goes on a line of its own
    bool m_done = false;
};

void ContentReader::Replace(size_t begin, size_t end, std::string_view replacement)
{
    changed = true;
    if (!m_writing) {
        m_done = true;
        return;
    }
    out.append(m_text.substr(m_copied, begin - m_copied));
    out.append(replacement);
    m_copied = end;
}

void ContentReader::CountValue()
{
    if (m_depth > 0 && m_open[m_depth - 1] == Open::Dictionary)
        m_oddCount[m_depth - 1] = !m_oddCount[m_depth - 1];
}

bool ContentReader::Push(Open kind)
{
    if (m_depth == kMaxDepth)
        return false;
    CountValue();
    m_open[m_depth] = kind;
    m_oddCount[m_depth] = false;
    ++m_depth;
    return true;
}

bool ContentReader::Read()
{
    const size_t size = m_text.size();
    while (m_at < size && !m_done) {
        if (++m_steps % 4096 == 0 && !IsProcessRunning())
            return false;
        const char c = m_text[m_at];
        if (pdf::IsPdfWhite(c)) {
            ++m_at;
            continue;
        }
        const bool pair = m_at + 1 < size && m_text[m_at + 1] == c;
        switch (c) {
        case '%':
            while (m_at < size && m_text[m_at] != '\r' && m_text[m_at] != '\n')
                ++m_at;
            m_commentToEnd = m_at == size;
            break;
        case '(':
            CountValue();
            LiteralString();
            break;
        case '<':
            if (!pair) {
                CountValue();
                HexString();
            } else if (!Push(Open::Dictionary)) {
                return false;
            } else {
                m_at += 2;
            }
            break;
        case '>':
            if (pair && m_depth > 0 && m_open[m_depth - 1] == Open::Dictionary) {
                if (m_oddCount[m_depth - 1])
                    Replace(m_at, m_at, " null");
                --m_depth;
                m_at += 2;
            } else {
                Stray(pair ? 2 : 1);
            }
            break;
        case '[':
            if (!Push(Open::Array))
                return false;
            ++m_at;
            break;
        case ']':
            if (m_depth > 0 && m_open[m_depth - 1] == Open::Array) {
                --m_depth;
                ++m_at;
            } else {
                Stray(1);
            }
            break;
        case ')':
        case '{':
        case '}':
            Stray(1);
            break;
        case '/':
            CountValue();
            Name();
            break;
        default:
            Word();
            break;
        }
    }
    if (!m_done && !m_imageToEnd)
        CloseEverything();
    if (m_writing)
        out.append(m_text.substr(m_copied));
    return true;
}

// Readers take a stray closing bracket outside a string for an operator they
// do not know: inside an array or dictionary it is passed over, between
// operators it takes the operands before it along.
void ContentReader::Stray(size_t width)
{
    const size_t end = m_at + width;
    if (m_depth > 0 || !m_writing) {
        Blank(m_at, end);
        m_at = end;
        return;
    }
    changed = true;
    out.append(m_text.substr(m_copied, end - m_copied));
    m_copied = end;
    m_at = end;
    for (size_t at = m_operandsOut; at < out.size(); ++at)
        if (out[at] != '\r' && out[at] != '\n')
            out[at] = ' ';
    // What is blank now needs no blanking again: a run of strays with no
    // operator between them would otherwise go over it once for each.
    m_operandsOut = out.size();
}

// The operands before an operator are its own: a stray bracket after it
// takes none of them.
void ContentReader::OperatorRead()
{
    if (m_depth == 0 && m_writing)
        m_operandsOut = out.size() + (m_at - m_copied);
}

// Balanced parentheses, backslash escapes; one that runs to the end is
// closed there, leaving out a last backslash that would escape the first
// closing parenthesis.
void ContentReader::LiteralString()
{
    int open = 0;
    bool escaped = false;
    for (; m_at < m_text.size(); ++m_at) {
        const char c = m_text[m_at];
        if (escaped) {
            escaped = false;
        } else if (c == '\\') {
            escaped = true;
        } else if (c == '(') {
            ++open;
        } else if (c == ')' && --open == 0) {
            ++m_at;
            return;
        }
    }
    const size_t end = m_text.size();
    Replace(escaped ? end - 1 : end, end, std::string(static_cast<size_t>(open), ')'));
}

// Up to ">"; readers take each byte that is neither a hex digit nor white
// space for a zero digit, and so is it written. One that runs to the end is
// closed there.
void ContentReader::HexString()
{
    const size_t begin = m_at;
    bool whole = false;
    bool other = false;
    for (++m_at; m_at < m_text.size(); ++m_at) {
        const char c = m_text[m_at];
        if (c == '>') {
            ++m_at;
            whole = true;
            break;
        }
        other = other || !(pdf::IsPdfHexDigit(c) || pdf::IsPdfWhite(c));
    }
    if (whole && !other)
        return;
    std::string hex;
    if (m_writing) {
        hex = "<";
        for (char c : m_text.substr(begin + 1, m_at - begin - 1 - (whole ? 1 : 0)))
            hex += pdf::IsPdfHexDigit(c) || pdf::IsPdfWhite(c) ? c : '0';
        hex += '>';
    }
    Replace(begin, m_at, hex);
}

// A "#" that does not begin two hex digits stands for itself.
void ContentReader::Name()
{
    const size_t begin = m_at;
    bool stray = false;
    for (++m_at; m_at < m_text.size() && pdf::IsPdfRegular(m_text[m_at]); ++m_at)
        if (m_text[m_at] == '#')
            stray = stray || !(m_at + 2 < m_text.size() && pdf::IsPdfHexDigit(m_text[m_at + 1]) &&
                               pdf::IsPdfHexDigit(m_text[m_at + 2]));
    if (!stray)
        return;
    std::string name;
    if (m_writing) {
        const std::string_view text = m_text.substr(begin, m_at - begin);
        for (size_t i = 0; i < text.size(); ++i) {
            const bool escape = text[i] == '#' && i + 2 < text.size() && pdf::IsPdfHexDigit(text[i + 1]) &&
                                pdf::IsPdfHexDigit(text[i + 2]);
            name += text[i] == '#' && !escape ? std::string_view("#23") : text.substr(i, 1);
        }
    }
    Replace(begin, m_at, name);
}

// A number, a keyword or an operator. An integer no 64 bits hold becomes a
// real of the same value; an inline image is passed over whole.
void ContentReader::Word()
{
    const size_t begin = m_at;
    while (m_at < m_text.size() && pdf::IsPdfRegular(m_text[m_at]))
        ++m_at;
    const std::string_view word = m_text.substr(begin, m_at - begin);
    if (word == "BI") {
        m_at = InlineImageEnd(m_at);
        // An image that runs to the end holds whatever follows: nothing is
        // closed after it.
        m_imageToEnd = m_at == m_text.size();
        OperatorRead();
        return;
    }
    const bool integer = IsInteger(word);
    const bool operand = integer || word == "true" || word == "false" || word == "null" ||
                         (!word.empty() && (word.front() == '.' || word.front() == '-' || word.front() == '+' ||
                                            (word.front() >= '0' && word.front() <= '9')));
    if (!operand) {
        OperatorRead();
        return;
    }
    CountValue();
    if (integer && BeyondInt64(word))
        Replace(begin, m_at, std::string(word) + ".0");
}

// One past the token at `at` (white space and comments before it skipped):
// a string, a hex string, an array up to its "]", a name or a word.
size_t ContentReader::SkipToken(size_t at) const
{
    const size_t size = m_text.size();
    const char c = m_text[at];
    if (c == '(')
        return std::min(pdf::LiteralStringEnd(m_text, at), size);
    if (c == '<' || c == '[') {
        const size_t close = m_text.find(c == '<' ? '>' : ']', at + 1);
        return close == std::string_view::npos ? size : close + 1;
    }
    if (pdf::IsPdfDelimiter(c) && c != '/')
        return at + 1;
    for (++at; at < size && pdf::IsPdfRegular(m_text[at]); ++at) {
    }
    return at;
}

// One past the "EI" that ends an inline image whose "BI" ends at `afterBi`;
// the end of the text when none does. Unfiltered data whose size the image's
// entries tell is passed over by that size, so its bytes may hold anything;
// other data ends at the first "EI" with white space on both sides.
size_t ContentReader::InlineImageEnd(size_t afterBi) const
{
    const size_t size = m_text.size();
    uint64_t width = 0, height = 0, bits = 0;
    int components = 0;
    bool filtered = false;
    std::string_view key;
    size_t at = afterBi;
    size_t data = size;
    while (at < size) {
        while (at < size && pdf::IsPdfWhite(m_text[at]))
            ++at;
        if (at >= size)
            return size;
        const size_t end = SkipToken(at);
        const std::string_view token = m_text.substr(at, end - at);
        at = end;
        if (token == "ID") {
            data = std::min(size, at + 1);
            break;
        }
        if (key.empty() && token.starts_with('/')) {
            key = token;
            continue;
        }
        if (key == "/W" || key == "/Width")
            width = Unsigned(token);
        else if (key == "/H" || key == "/Height")
            height = Unsigned(token);
        else if (key == "/BPC" || key == "/BitsPerComponent")
            bits = Unsigned(token);
        else if (key == "/CS" || key == "/ColorSpace")
            components = Components(token);
        else if ((key == "/IM" || key == "/ImageMask") && token == "true")
            components = 1, bits = 1;
        else if (key == "/F" || key == "/Filter")
            filtered = true;
        key = {};
    }
    const auto endsAt = [this, size](size_t from) {
        for (size_t ei = m_text.find("EI", from); ei != std::string_view::npos; ei = m_text.find("EI", ei + 1)) {
            const bool before = ei == from || pdf::IsPdfWhite(m_text[ei - 1]);
            const bool after = ei + 2 == size || pdf::IsPdfWhite(m_text[ei + 2]);
            if (before && after)
                return ei + 2;
        }
        return std::string_view::npos;
    };
    const bool sized = !filtered && width > 0 && height > 0 && bits > 0 && bits <= 16 && components > 0 &&
                       width < (uint64_t{1} << 24) && height < (uint64_t{1} << 24);
    if (sized) {
        const uint64_t bytes = (width * static_cast<uint64_t>(components) * bits + 7) / 8 * height;
        // Readers take that many bytes whatever they hold, so the image
        // never ends inside them: data cut short runs to the end, and data
        // with no "EI" after it ends where its bytes do. (Going back to look
        // for an "EI" inside them would make the reading hang on what
        // follows the image, which the mending changes.)
        if (bytes >= size - data)
            return size;
        const size_t taken = data + static_cast<size_t>(bytes);
        const size_t ei = endsAt(taken);
        return ei != std::string_view::npos ? ei : taken;
    }
    return std::min(endsAt(data), size);
}

// Whatever is still open at the end is closed there, innermost first; a
// dictionary whose last key has no value gets null.
void ContentReader::CloseEverything()
{
    std::string closing;
    for (size_t level = m_depth; level > 0; --level) {
        if (m_open[level - 1] == Open::Array) {
            closing += ']';
        } else {
            if (m_oddCount[level - 1])
                closing += " null";
            closing += ">>";
        }
    }
    if (!closing.empty())
        Replace(m_text.size(), m_text.size(), (m_commentToEnd ? "\n" : "") + closing);
}

}  // namespace

namespace pdf {

std::optional<std::string> ContentMended(std::string_view content)
{
    ContentReader check(content, false);
    if (!check.Read() || !check.changed)
        return std::nullopt;
    ContentReader writer(content, true);
    if (!writer.Read())
        return std::nullopt;
    // Blanked strays can leave an "EI" standing alone that ends an inline
    // image on the next reading: read what was written again until it reads
    // whole, so that every reader takes it the same way.
    std::string mended = std::move(writer.out);
    for (int round = 0; round < kMaxRereadings; ++round) {
        ContentReader again(mended, false);
        if (!again.Read())
            return std::nullopt;
        if (!again.changed)
            break;
        ContentReader rewriter(mended, true);
        if (!rewriter.Read())
            return std::nullopt;
        mended = std::move(rewriter.out);
    }
    return mended;
}

}  // namespace pdf
