/*
 * Lists a folder tree's PDF files by name alone, without opening them. One walker recurses through
 * the folders, and its result and its set of visited folders are shared by all levels. Each folder
 * is read completely and sorted before anything in it is listed or entered, so files and
 * subfolders' contents interleave in name order.
 */
#include "jobs/PdfFileSearch.h"

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool HasPdfExtension(const fs::path& file)
{
    const std::string name = file.filename().string();
    const size_t dot = name.rfind('.');
    // The dot and three letters make 4: "a.PDF" has size 5 and its dot at 1. This also keeps the
    // comparison within "pdf".
    if (dot == std::string::npos || name.size() - dot != 4)
        return false;
    return std::equal(name.begin() + static_cast<std::ptrdiff_t>(dot) + 1, name.end(), "pdf",
                      [](char a, char b) { return (a | 0x20) == b; });
}

class TreeWalk {
public:
    TreeWalk(const std::function<bool()>& keepGoing, PdfFileSearch& found) : m_keepGoing(keepGoing), m_found(found) {}

    void Walk(const fs::path& folder)
    {
        // A folder reached twice (a bind mount of one of its parents) is
        // walked once, so that no loop goes on for ever.
        struct stat info {};
        if (stat(folder.c_str(), &info) != 0 || !m_visited.insert({info.st_dev, info.st_ino}).second)
            return;
        std::vector<fs::directory_entry> entries;
        std::error_code error;
        fs::directory_iterator it(folder, error);
        for (; !error && it != fs::directory_iterator(); it.increment(error)) {
            if (!m_keepGoing())
                return;
            entries.push_back(*it);
        }
        // Entries read before the error are still sorted and walked below.
        if (error)
            m_found.unreadable.emplace_back(folder, error.message());
        std::sort(entries.begin(), entries.end(),
                  [](const fs::directory_entry& a, const fs::directory_entry& b) {
                      return a.path().filename().native() < b.path().filename().native();
                  });
        for (const fs::directory_entry& entry : entries) {
            if (!m_keepGoing())
                return;
            std::error_code kindError;
            // This follows links, so a link to a folder lands here and is dropped, even when named
            // "x.pdf"; a real folder of that name is walked, not listed.
            if (entry.is_directory(kindError)) {
                if (!entry.is_symlink(kindError))
                    Walk(entry.path());
            } else if (HasPdfExtension(entry.path())) {
                m_found.files.push_back(entry.path());
            }
        }
    }

private:
    const std::function<bool()>& m_keepGoing;
    PdfFileSearch& m_found;
    std::set<std::pair<dev_t, ino_t>> m_visited;
};

}  // namespace

PdfFileSearch FindPdfFiles(const fs::path& folder, const std::function<bool()>& keepGoing)
{
    PdfFileSearch found;
    TreeWalk(keepGoing, found).Walk(folder);
    return found;
}
