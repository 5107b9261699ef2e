/*
 * Sorts the arguments in one pass into files to open and notes on what was left out, stopping
 * early at a help or version request. main() reads the raw arguments this way before Qt starts,
 * and GivenFiles() reads them again once Qt has removed its own options; only the second reading's
 * notes are printed.
 */
#include "app/WizardCommandLine.h"

#include <system_error>

namespace fs = std::filesystem;

namespace {

bool IsHelp(const std::string& argument)
{
    return argument == "--help" || argument == "-h";
}

}  // namespace

WizardCommandLine ReadWizardCommandLine(const std::vector<std::string>& arguments)
{
    WizardCommandLine line;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        // Only the first "--" ends the options; a second one is treated as a file name.
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        // The first request wins: "--version --help" answers with the version.
        if (!optionsEnded && IsHelp(argument)) {
            line.action = WizardCommandLine::Action::Help;
            return line;
        }
        if (!optionsEnded && argument == "--version") {
            line.action = WizardCommandLine::Action::Version;
            return line;
        }
        // A lone "-" has size 1 and goes on as a file name, as does "-x.pdf" after "--".
        if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            line.ignored.push_back(argument + ": unknown option, left out");
            continue;
        }
        std::error_code error;
        const fs::path path = argument.empty() ? fs::path() : fs::absolute(argument, error);
        if (path.empty() || error || !fs::exists(path, error)) {
            line.ignored.push_back(argument + ": no such file, left out");
        } else if (!fs::is_regular_file(path, error)) {
            // A folder, for example, exists but ends here.
            line.ignored.push_back(argument + ": not a file, left out");
        } else {
            line.files.push_back(path);
        }
    }
    return line;
}

std::string WizardUsageText()
{
    return "usage: pagewright [FILE...]\n"
           "\n"
           "Opens the wizard that repairs damaged PDF files. One FILE is chosen as the\n"
           "single file to repair; several go straight to the list of files. Arguments\n"
           "that name no existing file are left out (with a note on standard error).\n"
           "\n"
           "Options:\n"
           "  --help         show this help\n"
           "  --version      show the version\n"
           "  --             every argument after it is a file\n"
           "  -platform NAME and the other options every Qt program takes\n"
           "\n"
           "For scripts and batch work: pagewright-cli --help.\n";
}

std::string WizardVersionText()
{
    return std::string("pagewright ") + PAGEWRIGHT_VERSION + "\n";
}
