/*
 * Expands the arguments of a save into one list of files, in argument order, and collects a reason
 * for each folder that gave nothing or was not fully readable.
 */
#include "cli/SaveSources.h"

#include "jobs/PdfFileSearch.h"

#include <system_error>

namespace fs = std::filesystem;

SaveSources GatherSaveSources(const std::vector<fs::path>& arguments, const std::function<bool()>& keepGoing)
{
    SaveSources sources;
    for (const fs::path& argument : arguments) {
        std::error_code error;
        if (!fs::is_directory(argument, error)) {
            sources.files.push_back(argument);   // the save says what is wrong with it, if anything
            continue;
        }
        PdfFileSearch found = FindPdfFiles(argument, keepGoing);
        // A stopped search may be incomplete, so this folder's results are dropped; those of
        // earlier arguments stay.
        if (!keepGoing())
            break;
        for (auto& [folder, reason] : found.unreadable)
            sources.problems.emplace_back(folder, "cannot be read: " + reason);
        // A folder with unreadable parts already has its reason and gets no second one.
        if (found.files.empty() && found.unreadable.empty())
            sources.problems.emplace_back(argument, "holds no PDF file");
        sources.files.insert(sources.files.end(), found.files.begin(), found.files.end());
    }
    return sources;
}
