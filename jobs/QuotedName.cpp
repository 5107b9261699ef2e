#include "jobs/QuotedName.h"

#include <cstdint>
#include <cstdio>

namespace {

bool IsPrintableAscii(unsigned char c)
{
    return c >= 0x20 && c < 0x7F;
}

// The length of the printable UTF-8 character at the start of text, 0 when
// the bytes there are not one (malformed, overlong, a surrogate, a C1 control).
size_t PrintableUtf8Length(std::string_view text)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    size_t length = 0;
    uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0u) != 0x80u)
            return 0;
        code = (code << 6) | (next & 0x3Fu);
    }
    const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code < 0xA0)
        return 0;
    return length;
}

std::string EscapedByte(unsigned char c)
{
    switch (c) {
    case '\n': return "\\n";
    case '\t': return "\\t";
    case '\r': return "\\r";
    default: {
        char octal[8];
        std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned>(c));
        return octal;
    }
    }
}

}  // namespace

std::string QuotedName(std::string_view name)
{
    // Blanks and shell characters inside a name keep it plain: the line stays
    // whole either way, and a shown name holds a single quote only when it is
    // a quoted one.
    bool plain = !name.empty() && !name.starts_with(' ') && !name.ends_with(' ');
    for (size_t i = 0; i < name.size() && plain;) {
        const auto c = static_cast<unsigned char>(name[i]);
        const size_t length = c < 0x80 ? (IsPrintableAscii(c) && c != '\'' ? 1 : 0) : PrintableUtf8Length(name.substr(i));
        plain = length > 0;
        i += length;
    }
    if (plain)
        return std::string(name);

    // Printable runs go in single quotes, anything else in one $'...' run.
    std::string quoted;
    enum class Run { None, Quoted, Escaped } run = Run::None;
    auto enter = [&quoted, &run](Run wanted) {
        if (run == wanted)
            return;
        if (run != Run::None)
            quoted += '\'';
        quoted += wanted == Run::Quoted ? "'" : "$'";
        run = wanted;
    };
    for (size_t i = 0; i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        const size_t length = c < 0x80 ? (IsPrintableAscii(c) ? 1 : 0) : PrintableUtf8Length(name.substr(i));
        if (length == 0) {
            enter(Run::Escaped);
            quoted += EscapedByte(c);
            ++i;
        } else if (c == '\'') {
            // A quote ends the quoted run and stands escaped on its own.
            if (run != Run::None)
                quoted += '\'';
            quoted += "\\'";
            run = Run::None;
            ++i;
        } else {
            enter(Run::Quoted);
            quoted.append(name.substr(i, length));
            i += length;
        }
    }
    if (run != Run::None)
        quoted += '\'';
    return quoted.empty() ? "''" : quoted;
}
