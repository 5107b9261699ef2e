// pagewright-cli: repairs damaged PDF files from the command line with the
// same runs that the wizard drives.
#include "cli/CliCommands.h"
#include "cli/CliOptions.h"
#include "cli/PasswordSource.h"
#include "cli/StopSignal.h"
#include "jobs/LibraryMessages.h"
#include "jobs/ScratchFolder.h"
#include "runstate/RecoveryJob.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The results own standard output; whatever the libraries print there goes
// to standard error with --verbose and nowhere otherwise, so that scripts
// can read the results.
std::FILE* TakeStandardOutput(bool verbose)
{
    std::fflush(stdout);
    const int results = dup(STDOUT_FILENO);
    if (results < 0)
        return nullptr;
    const int chatter = verbose ? dup(STDERR_FILENO) : open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (chatter < 0 || dup2(chatter, STDOUT_FILENO) < 0)
        return nullptr;
    close(chatter);
    fcntl(results, F_SETFD, FD_CLOEXEC);
    return fdopen(results, "w");
}

}  // namespace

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

    const PasswordChoice password = ChoosePassword(request);
    if (password.problem) {
        std::fprintf(stderr, "pagewright-cli: %s: %s\n", request.passwordFile->c_str(), password.problem->c_str());
        return kExitUsage;
    }
    TheRecoveryJob().m_strPassword = password.password;

    SetRunLibraryMessages(request.verbose);
    std::FILE* results = TakeStandardOutput(request.verbose);
    if (results == nullptr) {
        std::perror("pagewright-cli: standard output");
        return kExitNotRepaired;
    }
    InstallStopSignal();
    // What killed runs of the tool or the wizard left in the temp folder.
    RemoveLeftoverScratchFolders();
    const Chatter chatter = request.quiet ? Chatter::Quiet : request.verbose ? Chatter::Verbose : Chatter::Normal;
    ProgressDisplay display(stderr, isatty(STDERR_FILENO) != 0, chatter);
    CliOutput output{results, display};
    if (request.command == CliCommand::Repair)
        return RunRepairCommand(request, output);
    if (request.command == CliCommand::Save)
        return RunSaveCommand(request, output);
    return RunPreviewCommand(request, output);
}
