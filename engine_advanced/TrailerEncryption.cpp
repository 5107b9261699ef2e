// The encryption entries the rebuilt trailer carries over from the source's
// trailers, so that the same passwords open the rebuilt file.
#include "engine_advanced/CAdvancedRebuildCls.h"

#include "pdf/syntax/ByteText.h"
#include "pdf/syntax/PdfStrings.h"

using pdf::Contains;

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// "n g R" at the start of `text`, or empty.
std::string_view LeadingReference(std::string_view text)
{
    size_t at = 0;
    for (int field = 0; field < 2; ++field) {
        const size_t digits = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
        if (at == digits)
            return {};
        while (at < text.size() && IsSpace(text[at]))
            ++at;
    }
    return at < text.size() && text[at] == 'R' ? text.substr(0, at + 1) : std::string_view{};
}

// A dictionary "<< ... >>" at the start of `text`, nested ones included, or
// empty when it does not close.
std::string_view LeadingDictionary(std::string_view text)
{
    int depth = 0;
    for (size_t at = 0; at + 1 < text.size(); ++at) {
        if (text.compare(at, 2, "<<") == 0) {
            ++depth;
            ++at;
        } else if (text.compare(at, 2, ">>") == 0) {
            ++at;
            if (--depth == 0)
                return text.substr(0, at + 1);
        }
    }
    return {};
}

// The /Encrypt value: a reference, or a dictionary written in place; any
// other value is taken to the end of its line.
std::string_view EncryptValue(std::string_view trailer)
{
    size_t at = trailer.find("/Encrypt") + 8;
    while (at < trailer.size() && IsSpace(trailer[at]))
        ++at;
    const std::string_view rest = pdf::SafeSub(trailer, at);
    if (const std::string_view reference = LeadingReference(rest); !reference.empty())
        return reference;
    if (const std::string_view dictionary = LeadingDictionary(rest); !dictionary.empty())
        return dictionary;
    return rest.substr(0, rest.find_first_of("\r\n"));
}

}  // namespace

// The first trailer that names /Encrypt (else the last one, if it does) gives
// its /Encrypt value and its /ID array, copied as they are.
void CAdvancedRebuildCls::CaptureEncryption()
{
    if (m_trailerCount == 0)
        return;
    std::string_view chosen;
    if (Contains(m_firstTrailer, "/Encrypt"))
        chosen = m_firstTrailer;
    else if (Contains(m_lastTrailer, "/Encrypt"))
        chosen = m_lastTrailer;
    else
        return;

    m_encryptionText = "/Encrypt " + std::string(EncryptValue(chosen));
    const size_t idAt = chosen.find("/ID");
    if (idAt == std::string_view::npos)
        return;
    size_t open = idAt + 3;
    while (open < chosen.size() && IsSpace(chosen[open]))
        ++open;
    const size_t end = pdf::ArrayEnd(chosen, open);
    if (end != std::string_view::npos)
        m_encryptionText += chosen.substr(idAt, end - idAt);
}
