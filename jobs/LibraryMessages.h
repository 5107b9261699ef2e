#pragma once
// What the runs say about the PDF library: whether the document sessions
// they open print its warnings on standard error (shown by default; the
// command-line tool shows them only with --verbose), and the line that tells
// the user which pages and images it left out for a limit.
#include <optional>
#include <string>
#include <vector>

class CPDFMgmtcls;

void SetRunLibraryMessages(bool shown);
bool RunLibraryMessages();

// Why a page or image was left out when the library's memory allowance was
// reached, naming the allowance and the setting that changes it.
std::string MemoryLimitReason();

// The pages and images a session left out because of the memory allowance
// or the size caps, gathered over a run.
class LimitNotes {
public:
    // Call after a RenderPage (with what its session said of the failure)
    // or an ExtractImage that failed; other failures are not noted.
    void NotePage(int pageNumberFrom1, bool failedForMemory, bool failedForSize);
    void NoteImage(const CPDFMgmtcls& document);

    // "page 2 and 1 image were left out: <reason>", one sentence per
    // reason, then what the first few images refused by their own coded
    // size claim; nothing when nothing was left out for a limit.
    std::optional<std::string> Message() const;

private:
    struct LeftOut {
        std::vector<int> pages;
        int images = 0;
    };
    LeftOut m_memory;
    LeftOut m_size;
    std::vector<std::string> m_claims;
};
