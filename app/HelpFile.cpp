/*
 * Derives the help file's path from the /proc/self/exe link, which names the running binary
 * however it was started.
 */
#include "app/HelpFile.h"

#include <system_error>

namespace fs = std::filesystem;

fs::path ExecutableFolder()
{
    std::error_code error;
    fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    fs::path folder = exe.parent_path();
    folder += '/';
    return folder;
}

fs::path HelpFilePath()
{
    return ExecutableFolder() / kHelpFileName;
}
