#pragma once
// The help file lies beside the executable; the wizard opens it.
#include <filesystem>

inline constexpr const char* kHelpFileName = "Pagewright.html";
inline constexpr const char* kHelpFileMissing =
    "Pagewright help file not found, please re-install the software.";

// The folder of the running executable, with a trailing '/'.
std::filesystem::path ExecutableFolder();

// Where the help file should be (it may not exist).
std::filesystem::path HelpFilePath();
