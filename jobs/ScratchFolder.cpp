#include "jobs/ScratchFolder.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool IsOwnRealFolder(const fs::path& path)
{
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid();
}

fs::path WithTrailingSeparator(fs::path path)
{
    if (!path.empty() && !path.native().ends_with('/'))
        path += '/';
    return path;
}

fs::path TempFolder()
{
    std::error_code error;
    fs::path temp = fs::temp_directory_path(error);
    return error ? fs::path() : temp;
}

// This process's claim on the wizard's scratch folder, kept while it runs.
std::mutex g_claimMutex;
ProcessClaim g_scratchClaim;

// Removes `path` with what is in it when no running process holds it.
void RemoveIfUnheld(const fs::path& path)
{
    ProcessClaim claim = ProcessClaim::TakeUnheld(path);
    if (!claim.IsHeld())
        return;
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

// Removes the entries of `folder` whose names `isLeftover` picks and that no
// running process holds. A folder that cannot be read is passed over.
template <typename Pick>
void RemoveUnheldEntries(const fs::path& folder, Pick isLeftover)
{
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (isLeftover(it->path().filename().native()))
            RemoveIfUnheld(it->path());
}

// Whether a folder entry is named as work in progress of this program.
bool IsWorkInProgressName(const std::string& name)
{
    return name.starts_with(kSaveFolderPrefix) ||
           (name.starts_with('.') && name.find(kPartFileMarker) != std::string::npos);
}

}  // namespace

fs::path GetScratchFolder()
{
    const fs::path temp = TempFolder();
    if (temp.empty())
        return {};
    fs::path folder = temp / kScratchFolderName;
    // mkdir fails when anything holds the name already; that case is checked below.
    mkdir(folder.c_str(), 0700);
    if (!IsOwnRealFolder(folder))
        return {};
    const std::lock_guard lock(g_claimMutex);
    // A claim on a folder removed since (Home, a clean-up) holds nothing; a
    // folder another running process holds is never used.
    if (!g_scratchClaim.Holds(folder))
        g_scratchClaim = ProcessClaim::Take(folder);
    return g_scratchClaim.IsHeld() ? WithTrailingSeparator(folder) : fs::path();
}

void EmptyFolder(const fs::path& folder)
{
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error)
        return;
    for (const fs::directory_entry& entry : it) {
        // symlink_status: a link to a folder is an entry to delete, not a folder to enter.
        fs::file_status status = entry.symlink_status(error);
        if (!error && fs::is_directory(status)) {
            EmptyFolder(entry.path());
            fs::remove(entry.path(), error);
        } else {
            fs::remove(entry.path(), error);
        }
    }
}

void ClearScratchFolder()
{
    fs::path folder = GetScratchFolder();
    if (folder.empty())
        return;
    EmptyFolder(folder);
    std::error_code error;
    fs::remove(folder, error);
    const std::lock_guard lock(g_claimMutex);
    g_scratchClaim.Release();
}

WorkInProgress MakeToolScratchFolder()
{
    const fs::path temp = TempFolder();
    if (temp.empty())
        return {};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string pattern = (temp / (std::string(kToolScratchPrefix) + "XXXXXX")).native();
        if (mkdtemp(pattern.data()) == nullptr)
            return {};
        if (ProcessClaim claim = ProcessClaim::Take(pattern); claim.IsHeld())
            return {pattern, std::move(claim)};
    }
    return {};
}

void RemoveLeftoverScratchFolders()
{
    const fs::path temp = TempFolder();
    if (temp.empty())
        return;
    RemoveUnheldEntries(temp, [](const std::string& name) {
        return name == kScratchFolderName || name.starts_with(kToolScratchPrefix);
    });
}

void RemoveLeftovers(const fs::path& folder)
{
    RemoveUnheldEntries(folder, IsWorkInProgressName);
}
