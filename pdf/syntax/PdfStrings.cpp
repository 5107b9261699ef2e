/*
 * Decodes string values to bytes, finds where strings and arrays end, and writes bytes back as
 * hex. ReadStringValue chooses the hex or the literal reader by the first byte, and the literal
 * reader hands escapes to ReadEscape, which moves the shared index along. The caller's `end` is
 * set only when a string closes, so it means nothing after a nullopt. No state is kept between
 * calls.
 */
#include "pdf/syntax/PdfStrings.h"

#include "pdf/syntax/PdfCharacters.h"
namespace pdf {
namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::string> ReadHex(std::string_view text, size_t at, size_t& end)
{
    std::string out;
    // The high half waiting for its partner, with -1 for none because 0 is a digit too. "<4A6>"
    // gives the bytes 0x4A and 0x60.
    int pending = -1;
    for (size_t i = at + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '>') {
            // An odd last digit stands for its high half.
            if (pending >= 0)
                out += static_cast<char>(pending << 4);
            end = i + 1;
            return out;
        }
        if (pdf::IsPdfWhite(c))
            continue;
        const int value = HexValue(c);
        // One byte that is neither a digit nor white space refuses the whole string; nothing
        // decoded so far is returned.
        if (value < 0)
            return std::nullopt;
        if (pending < 0) {
            pending = value;
        } else {
            out += static_cast<char>((pending << 4) | value);
            pending = -1;
        }
    }
    return std::nullopt;
}

// The byte an escape stands for; `i` is on the character after the
// backslash and is left on the escape's last character. False for a line
// continuation, which stands for nothing.
bool ReadEscape(std::string_view text, size_t& i, char& byte)
{
    const char c = text[i];
    switch (c) {
    case 'n': byte = '\n'; return true;
    case 'r': byte = '\r'; return true;
    case 't': byte = '\t'; return true;
    case 'b': byte = '\b'; return true;
    case 'f': byte = '\f'; return true;
    case '\r':
        // CR LF is one line end: were the LF left behind, the caller would add it to the string.
        if (i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        return false;
    case '\n':
        return false;
    default:
        break;
    }
    if (c >= '0' && c <= '7') {
        int value = c - '0';
        // Takes three octal digits at most, so "\0533" is "+" (octal 53 is 43) followed by a plain
        // "3". A value past 255 keeps its low eight bits: "\400" is 256 and becomes 0.
        for (int digits = 1; digits < 3 && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '7'; ++digits)
            value = value * 8 + (text[++i] - '0');
        byte = static_cast<char>(value & 0xff);
        return true;
    }
    byte = c;   // "\(", "\)", "\\", and an unknown escape's own character
    return true;
}

std::optional<std::string> ReadLiteral(std::string_view text, size_t at, size_t& end)
{
    std::string out;
    // Starts at 1 because the loop begins after the opening parenthesis.
    int depth = 1;
    for (size_t i = at + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            // A backslash as the text's last byte escapes nothing, and the string cannot close
            // after it.
            if (++i >= text.size())
                return std::nullopt;
            char byte = 0;
            if (ReadEscape(text, i, byte))
                out += byte;
            continue;
        }
        if (c == '\r') {
            // A bare line end inside a string reads as one LF.
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += '\n';
            continue;
        }
        // Inner parentheses belong to the string and are added below; the one that closes it
        // returns before that.
        if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            end = i + 1;
            return out;
        }
        out += c;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> ReadStringValue(std::string_view text, size_t at, size_t& end)
{
    if (at >= text.size())
        return std::nullopt;
    if (text[at] == '(')
        return ReadLiteral(text, at, end);
    // A "<" at the very end of the text goes to ReadHex too, which finds no ">" and gives nullopt.
    if (text[at] == '<' && (at + 1 >= text.size() || text[at + 1] != '<'))
        return ReadHex(text, at, end);
    return std::nullopt;
}

size_t LiteralStringEnd(std::string_view text, size_t at)
{
    // The opening parenthesis is counted by the loop itself, so `at` must stand on it. A backslash
    // at the end moves `at` past the text, which ends the loop.
    int open = 0;
    for (; at < text.size(); ++at) {
        if (text[at] == '\\')
            ++at;
        else if (text[at] == '(')
            ++open;
        else if (text[at] == ')' && --open == 0)
            return at + 1;
    }
    return std::string_view::npos;
}

size_t ArrayEnd(std::string_view text, size_t open)
{
    if (open >= text.size() || text[open] != '[')
        return std::string_view::npos;
    for (size_t at = open + 1; at < text.size(); ++at) {
        const char c = text[at];
        if (c == ']')
            return at + 1;
        if (c == '(') {
            const size_t end = LiteralStringEnd(text, at);
            if (end == std::string_view::npos)
                return end;
            // One back, since the loop steps on. In "[(a]b) 1]" the string ends at 6, `at` becomes
            // 5, and the "]" at 8 gives 9.
            at = end - 1;
        } else if (c == '<') {
            // A hex string holds no ">", whatever else it holds.
            at = text.find('>', at);
            if (at == std::string_view::npos)
                return at;
        }
    }
    return std::string_view::npos;
}

std::string HexStringValue(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2 + 2);
    out += '<';
    // The bytes are taken as unsigned so that the shift gives 0 to 15 for those above 127 as well.
    // 0x0A 0xFF becomes "<0aff>".
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    out += '>';
    return out;
}

}  // namespace pdf
