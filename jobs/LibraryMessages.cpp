/*
 * Keeps the process-wide switch for the library's messages and words what was left out for a
 * limit. LimitNotes sorts failures into two groups, memory and size, as NotePage and NoteImage
 * report them, and Message turns each group into a sentence through Listed. Message clears
 * nothing, so it can be called again and covers everything noted so far.
 */
#include "jobs/LibraryMessages.h"

#include "extract/CPDFMgmtcls.h"
#include "extract/MemoryLimit.h"

#include <algorithm>
#include <atomic>
#include <cctype>

namespace {

// Atomic, so that one thread may set it while others read it.
std::atomic<bool> g_shown{true};

// "pages 2 and 5 and 1 image"
std::string Listed(const std::vector<int>& pages, int images)
{
    std::string what;
    if (!pages.empty()) {
        what = pages.size() == 1 ? "page " : "pages ";
        // The last page is joined with " and ", those before it with commas: 2, 5 and 7 give
        // "pages 2, 5 and 7".
        for (size_t i = 0; i < pages.size(); ++i)
            what += (i == 0 ? "" : i + 1 == pages.size() ? " and " : ", ") + std::to_string(pages[i]);
    }
    if (images > 0)
        what += (what.empty() ? "" : " and ") + std::to_string(images) + (images == 1 ? " image" : " images");
    // The verb follows pages and images together: one page alone gives "was", one page and one
    // image give "were".
    const bool one = pages.size() + static_cast<size_t>(images) == 1;
    return what + (one ? " was" : " were");
}

}  // namespace

void SetRunLibraryMessages(bool shown)
{
    g_shown.store(shown);
}

bool RunLibraryMessages()
{
    return g_shown.load();
}

std::string MemoryLimitReason()
{
    // Shifting by 20 divides the bytes by 1,048,576 and rounds down.
    const size_t megabytes = extract::LibraryMemoryLimit() >> 20;
    return "the PDF library needed more memory than it may use (" + std::to_string(megabytes) + " MB in all, " +
           std::to_string(extract::kMaxLibraryBlock >> 20) + " MB in one piece; set " + extract::kMemoryLimitVariable +
           " to change the first)";
}

// Memory is tested first, so a page that failed for both reasons is listed once, under memory.
// With neither flag set nothing is noted.
void LimitNotes::NotePage(int pageNumberFrom1, bool failedForMemory, bool failedForSize)
{
    if (failedForMemory)
        m_memory.pages.push_back(pageNumberFrom1);
    else if (failedForSize)
        m_size.pages.push_back(pageNumberFrom1);
}

void LimitNotes::NoteImage(const CPDFMgmtcls& document)
{
    if (document.FailedForMemory())
        ++m_memory.images;
    else if (document.FailedForSize()) {
        ++m_size.images;
        // Only non-empty claims are stored, because Message changes the first character of each.
        // There can therefore be fewer claims than images counted.
        if (!document.SizeRefusal().empty())
            m_claims.push_back(document.SizeRefusal());
    }
}

std::optional<std::string> LimitNotes::Message() const
{
    std::string message;
    if (!m_memory.pages.empty() || m_memory.images > 0)
        message = Listed(m_memory.pages, m_memory.images) + " left out: " + MemoryLimitReason() + ".";
    if (!m_size.pages.empty() || m_size.images > 0)
        message += (message.empty() ? "" : " ") + Listed(m_size.pages, m_size.images) +
                   " left out: too large (more than " + std::to_string(CPDFMgmtcls::kMaxPixels / 1000000) +
                   " million pixels, or a page over " + std::to_string(CPDFMgmtcls::kMaxRasterSide) +
                   " pixels a side).";
    // Nothing is lost by returning here: a claim is stored only along with a counted image, which
    // would have made the message non-empty.
    if (message.empty())
        return std::nullopt;
    // Named only a few, so that a file of many such images gets one line.
    constexpr size_t kClaimsNamed = 3;
    for (size_t i = 0; i < std::min(m_claims.size(), kClaimsNamed); ++i) {
        std::string claim = m_claims[i];
        claim[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(claim[0])));
        message += " " + claim + ".";
    }
    // With five claims, three are named above and this adds "2 more".
    if (m_claims.size() > kClaimsNamed)
        message += " " + std::to_string(m_claims.size() - kClaimsNamed) + " more claim too much in their data.";
    // toupper needs the value of an unsigned char; a message that starts with a digit, such as "1
    // image", stays as it is.
    message[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(message[0])));
    return message;
}
