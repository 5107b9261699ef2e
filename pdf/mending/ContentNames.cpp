/*
 * Judges whether decoded bytes read as page content and which fonts and XObjects they name, and
 * gets such bytes out of an object's text. ReadContentUse cuts the data into tokens, remembers the
 * last two to find an operator's operands, and weighs known operators against unknown words.
 * DecodedStreamData cuts out what lies between "stream" and "endstream" and inflates it where
 * Flate is the only filter. Neither calls the other, and neither keeps state between calls.
 */
#include "pdf/mending/ContentNames.h"

#include "pdf/streams/FlateData.h"
#include "pdf/syntax/PdfCharacters.h"
#include "pdf/syntax/PdfDictionary.h"
#include "pdf/syntax/PdfStrings.h"
#include "pdf/streams/StreamBodies.h"

#include <array>
#include <algorithm>

namespace {

// "d0" and "d1" are left out because ReadContentUse looks for them among the words not found here;
// listed, they would no longer mark a glyph procedure.
constexpr std::array kOperators = {
    "BT", "ET", "Tf", "Td", "TD", "Tm", "T*", "Tj", "TJ", "'",  "\"", "Tc", "Tw", "Tz", "TL", "Tr", "Ts",
    "m",  "l",  "c",  "v",  "y",  "h",  "re", "S",  "s",  "f",  "F",  "f*", "B",  "B*", "b",  "b*", "n",
    "q",  "Q",  "cm", "w",  "J",  "j",  "M",  "d",  "ri", "i",  "gs", "g",  "G",  "rg", "RG", "k",  "K",
    "cs", "CS", "sc", "SC", "scn", "SCN", "Do", "sh", "BI", "ID", "EI", "BMC", "BDC", "EMC", "MP", "DP",
    "BX", "EX", "W",  "W*"};

bool IsOperator(std::string_view token)
{
    return std::find(kOperators.begin(), kOperators.end(), token) != kOperators.end();
}

// A sign may only come first and at least one digit is needed: "-.5" passes, while "-", "." and
// "1-2" do not.
bool IsNumber(std::string_view token)
{
    bool digit = false;
    for (size_t i = 0; i < token.size(); ++i) {
        const char c = token[i];
        if (c >= '0' && c <= '9')
            digit = true;
        else if (!(c == '.' || ((c == '-' || c == '+') && i == 0)))
            return false;
    }
    return digit;
}

// The byte after the "EI" that ends inline image data opened by "ID" at `at`.
size_t PastInlineImage(std::string_view data, size_t at)
{
    // Image bytes may hold "EI" by chance, so it counts only with white space before it and white
    // space or the end of the data behind it. Without such a place the rest of the data is taken
    // as image.
    for (size_t i = data.find("EI", at); i != std::string_view::npos; i = data.find("EI", i + 2)) {
        const bool before = i > 0 && pdf::IsPdfWhite(data[i - 1]);
        const bool after = i + 2 >= data.size() || pdf::IsPdfWhite(data[i + 2]);
        if (before && after)
            return i + 2;
    }
    return data.size();
}

// The name may stand alone or in an array of one. With two filters the text between the brackets
// holds both names and matches neither spelling.
bool IsFlateAlone(std::string_view value)
{
    if (value.starts_with('[') && value.ends_with(']')) {
        value = value.substr(1, value.size() - 2);
        while (!value.empty() && pdf::IsPdfWhite(value.front()))
            value.remove_prefix(1);
        while (!value.empty() && pdf::IsPdfWhite(value.back()))
            value.remove_suffix(1);
    }
    return value == "/FlateDecode" || value == "/Fl";
}

}  // namespace

namespace pdf {

ContentUse ReadContentUse(std::string_view data)
{
    ContentUse use;
    // previous[1] is the token just before the current one, previous[0] the one before that.
    // Comments do not enter, so they may stand between operands and operator.
    std::string_view previous[2];
    size_t operators = 0, unknown = 0;
    bool textShown = false, textBlock = false, path = false, painted = false, glyph = false, drawn = false;
    size_t at = 0;
    while (at < data.size()) {
        const char c = data[at];
        if (IsPdfWhite(c)) {
            ++at;
            continue;
        }
        // Starting one past `at` makes a lone delimiter such as "[" a token of its own and keeps
        // the loop moving.
        size_t end = at + 1;
        if (c == '%') {
            while (end < data.size() && data[end] != '\n' && data[end] != '\r')
                ++end;
            at = end;
            continue;
        }
        if (c == '(') {
            end = std::min(pdf::LiteralStringEnd(data, at), data.size());
        } else if (c == '<' && at + 1 < data.size() && data[at + 1] != '<') {
            // An unclosed hexadecimal string runs to the end of the data.
            const size_t close = data.find('>', at);
            end = close == std::string_view::npos ? data.size() : close + 1;
        } else if (c == '/') {
            while (end < data.size() && !IsPdfWhite(data[end]) && !IsPdfDelimiter(data[end]))
                ++end;
        } else if (IsPdfDelimiter(c)) {
            if ((c == '<' || c == '>') && at + 1 < data.size() && data[at + 1] == c)
                ++end;
        } else {
            while (end < data.size() && !IsPdfWhite(data[end]) && !IsPdfDelimiter(data[end]))
                ++end;
        }
        const std::string_view token = data.substr(at, end - at);
        at = end;
        // Strings, names and brackets begin with a delimiter and numbers are operands, so only
        // bare words are weighed as operators.
        if (IsPdfRegular(token.front()) && !IsNumber(token)) {
            if (!IsOperator(token)) {
                if (token == "d0" || token == "d1")
                    glyph = true;
                else if (token != "true" && token != "false" && token != "null")
                    ++unknown;
            } else {
                ++operators;
                // "/F1 12 Tf" and "/Im0 Do": the name two tokens back, or one.
                if (token == "Tf" && previous[0].starts_with('/'))
                    use.fonts.emplace(previous[0]);
                if (token == "Do" && previous[1].starts_with('/')) {
                    use.xobjects.emplace(previous[1]);
                    drawn = true;
                }
                textBlock |= token == "BT";
                textShown |= token == "Tj" || token == "TJ" || token == "'" || token == "\"";
                path |= token == "m" || token == "re";
                painted |= token == "f" || token == "F" || token == "f*" || token == "S" || token == "s" ||
                           token == "B" || token == "b" || token == "B*" || token == "b*";
                // Jumping over the image keeps its bytes from being counted as unknown words. The
                // closing "EI" is passed too, so it adds nothing to `operators`.
                if (token == "ID")
                    at = PastInlineImage(data, at);
            }
        }
        previous[0] = previous[1];
        previous[1] = token;
    }
    // Font programs and image data read as tokens no content knows; a glyph
    // procedure of a Type 3 font begins with d0 or d1.
    use.marks = (textBlock && textShown) || (path && painted);
    // One unknown word is allowed for each ten operators: 20 operators bear two, 9 bear none. "q
    // /Im0 Do Q" passes without marks of its own because it draws an XObject.
    use.readsAsPageContent = !glyph && operators >= 2 && unknown * 10 <= operators && (use.marks || drawn);
    return use;
}

// An empty result can mean no stream, a filter other than Flate alone, or simply no data.
std::string DecodedStreamData(std::string_view objectText, uint64_t cap)
{
    const std::string_view head = TextBeforeStreamData(objectText);
    if (head.size() == objectText.size())
        return {};
    // The 6 is the length of "stream"; after it one line end is skipped, two bytes for CR LF and
    // otherwise one.
    size_t start = head.size() + 6;
    if (objectText.substr(start, 2) == "\r\n")
        start += 2;
    else if (start < objectText.size())
        ++start;
    // Searching from the back keeps an "endstream" inside the data from cutting it short. /Length
    // is not consulted, so a line end before the keyword stays in the data.
    size_t end = objectText.rfind("endstream");
    if (end == std::string_view::npos || end < start)
        end = objectText.size();
    // substr throws when its position lies past the end, hence the clamped start.
    const std::string_view data = objectText.substr(std::min(start, objectText.size()),
                                                    end - std::min(start, end));
    const Dictionary dictionary = ReadObjectDictionary(head);
    const DictionaryEntry* filter = dictionary.Find("/Filter");
    if (filter == nullptr)
        return std::string(data);
    if (!IsFlateAlone(filter->value))
        return {};
    bool complete = false;
    return Inflate(data, cap, complete);
}

}  // namespace pdf
