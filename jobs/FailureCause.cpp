/*
 * Reads a file piece by piece, notes which PDF marks its bytes hold, and picks one sentence from
 * them. Look adds each piece's findings to one Marks, and the tail of a piece is carried into the
 * next so that a mark split between two reads is seen whole. The verdict then tests for the most
 * basic missing mark first. Reading also ends when IsProcessRunning turns false, and the answer
 * then rests on the part read so far.
 */
#include "jobs/FailureCause.h"

#include "runstate/RecoveryJob.h"

#include <fstream>
#include <string_view>
#include <vector>

namespace {

constexpr size_t kChunk = 1 << 20;
constexpr size_t kOverlap = 64;          // longer than any mark looked for
constexpr size_t kHeaderWindow = 1024;   // readers accept the header this far in

// A mark once found stays set for the rest of the file; `header` is decided by the first piece
// alone.
struct Marks {
    bool header = false;
    bool object = false;
    bool page = false;
    bool encrypted = false;
};

bool IsSpace(char c)
{
    return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == '\0';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Only a letter continues a name: "/Pages" is turned down at its "s", while "/Page/Parent" and
// "/Page" at the end of the text pass.
bool IsNameEnd(std::string_view text, size_t at)
{
    return at >= text.size() || !((text[at] >= 'a' && text[at] <= 'z') || (text[at] >= 'A' && text[at] <= 'Z'));
}

// "12 0 obj": digits, white space, "obj" and no more letters.
bool HasObjectHeader(std::string_view text)
{
    for (size_t at = text.find("obj"); at != std::string_view::npos; at = text.find("obj", at + 1)) {
        // The white space needed before "obj" is what rejects "endobj". In "12 0 obj" the match is
        // at 5, `before` steps back to 4, and text[3] is the digit 0, so it counts.
        if (at == 0 || !IsSpace(text[at - 1]) || !IsNameEnd(text, at + 3))
            continue;
        size_t before = at;
        while (before > 0 && IsSpace(text[before - 1]))
            --before;
        if (before > 0 && IsDigit(text[before - 1]))
            return true;
    }
    return false;
}

// "/Type /Page" (not /Pages), with or without white space.
bool HasPageObject(std::string_view text)
{
    for (size_t at = text.find("/Type"); at != std::string_view::npos; at = text.find("/Type", at + 1)) {
        // 5 is the length of "/Type". In "/Type /Page" `value` moves from 5 to 6, where the five
        // characters compared are "/Page".
        size_t value = at + 5;
        while (value < text.size() && IsSpace(text[value]))
            ++value;
        if (text.substr(value, 5) == "/Page" && IsNameEnd(text, value + 5))
            return true;
    }
    return false;
}

void Look(std::string_view text, Marks& marks)
{
    marks.object = marks.object || HasObjectHeader(text);
    marks.page = marks.page || HasPageObject(text);
    marks.encrypted = marks.encrypted || text.find("/Encrypt") != std::string_view::npos;
}

}  // namespace

std::string FailureCause(const std::filesystem::path& source)
{
    std::ifstream in(source, std::ios::binary);
    Marks marks;
    std::vector<char> buffer(kChunk + kOverlap);
    size_t kept = 0;
    bool first = true;
    while (in && IsProcessRunning()) {
        // The new bytes go behind the `kept` ones, at most kOverlap, so the buffer has room for a
        // full chunk. A short last read ends the loop through the stream's state, but its bytes
        // are still searched first.
        in.read(buffer.data() + kept, static_cast<std::streamsize>(kChunk));
        const size_t got = static_cast<size_t>(in.gcount());
        if (got == 0)
            break;
        const std::string_view text(buffer.data(), kept + got);
        if (first)
            marks.header = text.substr(0, kHeaderWindow).find("%PDF-") != std::string_view::npos;
        first = false;
        Look(text, marks);
        // The carried bytes are searched a second time, which changes nothing because marks are
        // only ever set.
        kept = std::min(kOverlap, text.size());
        std::copy(text.end() - static_cast<std::ptrdiff_t>(kept), text.end(), buffer.begin());
    }
    // The order matters: a file without objects has no page either, and must get the more basic
    // cause. An empty file ends here as "not a PDF file".
    if (!marks.object)
        return marks.header ? "truncated before the first object: the file holds a PDF header and no object"
                            : "not a PDF file: it holds no PDF header and no object";
    if (!marks.page)
        return "no page object was found in it";
    if (marks.encrypted)
        return "it is encrypted, and the repair could not rebuild a PDF file from it";
    return "the repair could not rebuild a PDF file from it";
}
