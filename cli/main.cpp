// pagewright-cli: repairs damaged PDF files from the command line with the
// same runs that the wizard drives.
#include "cli/CliCommands.h"
#include "cli/CliOptions.h"
#include "cli/StopSignal.h"
#include "jobs/LibraryMessages.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const CliParse parse = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!parse.request) {
        std::fprintf(stderr, "pagewright-cli: %s\nTry 'pagewright-cli --help'.\n", parse.error.c_str());
        return kExitUsage;
    }
    const CliRequest& request = *parse.request;
    switch (request.command) {
    case CliCommand::Help:
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    case CliCommand::Version:
        std::printf("pagewright-cli %s\n", PAGEWRIGHT_VERSION);
        return 0;
    default:
        break;
    }

    SetRunLibraryMessages(request.verbose);
    InstallStopSignal();
    ProgressDisplay display(stderr, isatty(STDERR_FILENO) != 0);
    if (request.command == CliCommand::Repair)
        return RunRepairCommand(request, display);
    if (request.command == CliCommand::Save)
        return RunSaveCommand(request, display);
    return RunPreviewCommand(request, display);
}
