#pragma once
// The wizard's own command line, read before any window exists: --help and
// --version are answered on the terminal, every other argument names a file
// to open. Qt's options (such as -platform) are taken by Qt before this.
#include <filesystem>
#include <string>
#include <vector>

struct WizardCommandLine {
    enum class Action { Run, Help, Version } action = Action::Run;
    // The arguments that name existing regular files, as absolute paths.
    std::vector<std::filesystem::path> files;
    // One line per argument left out, for standard error.
    std::vector<std::string> ignored;
};

// arguments: what follows the program's name.
WizardCommandLine ReadWizardCommandLine(const std::vector<std::string>& arguments);

std::string WizardUsageText();
std::string WizardVersionText();
