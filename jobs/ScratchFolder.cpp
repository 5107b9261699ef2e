#include "jobs/ScratchFolder.h"

#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace

fs::path GetScratchFolder()
{
    std::error_code error;
    fs::path temp = fs::temp_directory_path(error);
    if (error)
        return {};
    fs::path folder = temp / kScratchFolderName;
    // mkdir fails when anything holds the name already; that case is checked below.
    mkdir(folder.c_str(), 0700);
    if (!IsOwnRealFolder(folder))
        return {};
    return WithTrailingSeparator(folder);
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
}
