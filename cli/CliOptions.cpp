/*
 * Turns the command line arguments into a checked request, or into the message that says why they
 * cannot be used, and holds the help text. ParseCommandLine first walks the arguments once,
 * filling in options through TakeValue and setting aside the command name and paths. Only then
 * does it check which options and how many paths suit the command, so options may stand before or
 * after it. Nothing here touches the file system: whether a path exists is left to the commands.
 */
#include "cli/CliOptions.h"

#include <charconv>

namespace {

// An error travels with an empty request, so a caller can tell failure by the missing request.
CliParse Fail(const std::string& error)
{
    return CliParse{std::nullopt, error};
}

// Starts from a fresh request, so options read before --help or --version are dropped.
CliParse Only(CliCommand command)
{
    CliRequest request;
    request.command = command;
    return CliParse{request, {}};
}

// "--name value" or "--name=value"; false when the option is not this one.
bool TakeValue(const std::string& name, const std::vector<std::string>& arguments, size_t& i,
               std::optional<std::string>& value)
{
    const std::string& argument = arguments[i];
    if (argument == name) {
        // Advances the caller's index, so its loop does not read the value again as an argument.
        // The next argument is taken even when it begins with a dash: "--password -x" gives "-x".
        // With nothing left the value is null, but the result is still true, so the caller can
        // report the missing value rather than an unknown option.
        value = i + 1 < arguments.size() ? std::optional<std::string>(arguments[++i]) : std::nullopt;
        return true;
    }
    // The "=" is part of the prefix, so "--password-file=x" is not mistaken for --password.
    // "--name=" yields an empty string, which differs from a missing value.
    if (argument.rfind(name + "=", 0) == 0) {
        value = argument.substr(name.size() + 1);
        return true;
    }
    return false;
}

// More threads than this only wait on the disk and the memory allowance.
constexpr int kMostJobs = 256;

// Null for a value that is missing, empty, not wholly a number or outside 1 to kMostJobs, so the
// caller needs just one message.
std::optional<int> JobCount(const std::optional<std::string>& value)
{
    if (!value || value->empty())
        return std::nullopt;
    int jobs = 0;
    const char* end = value->data() + value->size();
    // Parsing stops at the first character that does not fit: "8x" ends before the x and is
    // refused because stop is not the end. Leading blanks and a plus sign are not accepted, and a
    // number too large for int sets the error.
    const auto [stop, error] = std::from_chars(value->data(), end, jobs);
    if (error != std::errc() || stop != end || jobs < 1 || jobs > kMostJobs)
        return std::nullopt;
    return jobs;
}

}  // namespace

std::string UsageText()
{
    // Plain text that is not derived from the parser, so an option added or changed in
    // ParseCommandLine has to be changed here as well. The doubled backslash in the file name
    // example prints as \n instead of breaking the line.
    return "usage: pagewright-cli [--quiet | --verbose] COMMAND [OPTIONS] ARGUMENTS\n"
           "\n"
           "Repairs damaged PDF files.\n"
           "\n"
           "Commands:\n"
           "  repair [--mode standard|advanced] [--report FILE] INPUT OUTPUT\n"
           "      Writes the repaired INPUT to the file OUTPUT (never over INPUT), through\n"
           "      a hidden part file renamed when complete. A link at OUTPUT is followed\n"
           "      to the file it names; a folder, device, FIFO or socket is refused.\n"
           "  save [--mode standard|advanced] (--dest DIR | --beside-source) [--images] [--text]\n"
           "       [--jobs N] [--report FILE] FILE|FOLDER...\n"
           "      Writes each repaired FILE into a new folder named after the time and\n"
           "      the file, e.g. DIR/DEC-14-2026(01-27-02-PM)REPORT.PDF/report.pdf, under\n"
           "      DIR or beside FILE. A FOLDER stands for every file named *.pdf (in any\n"
           "      case) in it and in its subfolders, in sorted order; links to folders\n"
           "      inside it are not followed. --images adds the extracted images\n"
           "      (img-0007.png), --text the extracted text (report.txt, UTF-8). --jobs N\n"
           "      repairs N files at once (default: one per processor). Each file gives a\n"
           "      line as it ends, and the save ends with a summary such as\n"
           "      \"Repaired 447 of 449 files (2 not repaired) in 27.0 s\".\n"
           "  preview [--mode standard|advanced] INPUT DIR\n"
           "      Repairs INPUT in a private scratch folder and writes 200 x 200\n"
           "      thumbnails of its pages and images as DIR/Image0.png, Image1.png, ...;\n"
           "      prints how many. DIR is created when missing and must be a folder.\n"
           "\n"
           "Options:\n"
           "  --mode standard|advanced   recovery mode (default: standard)\n"
           "  --password PW              the password of encrypted files (seen by other\n"
           "                             users in the process list: prefer the two below)\n"
           "  --password-file FILE       the password: the first line of FILE\n"
           "                             (without either, PAGEWRIGHT_PASSWORD is read)\n"
           "  --report FILE              write the recovery report to FILE (- for standard\n"
           "                             output): one JSON object per line and source\n"
           "  -q, --quiet                print errors alone: no progress, no line per\n"
           "                             repaired file, no summary\n"
           "  -v, --verbose              also print each file's stages and the PDF\n"
           "                             library's warnings\n"
           "  --help                     show this help\n"
           "  --version                  show the version\n"
           "\n"
           "Ctrl+C, SIGTERM and SIGHUP stop the run after its current step and remove\n"
           "what it was writing; a second one quits at once.\n"
           "A file name that holds a control character, a byte that is not UTF-8 or a\n"
           "single quote, or has a blank at either end, is printed in shell quotes,\n"
           "e.g. 'new'$'\\n''line.pdf'; any other name is printed as it is.\n"
           "Exit status: 0 every file repaired, 1 a file was not repaired (or only in\n"
           "part, as when its password is missing), 2 bad usage\n"
           "(also an OUTPUT, DIR or --dest of the wrong kind), 128+N stopped by signal N\n"
           "(130 Ctrl+C, 143 SIGTERM, 129 SIGHUP).\n";
}

// Returns at the first error found, reading from left to right; conflicts between options are
// looked for only after every argument has been read. An option given twice keeps its last value.
CliParse ParseCommandLine(const std::vector<std::string>& arguments)
{
    CliRequest request;
    std::optional<std::string> commandName;
    std::vector<std::string> positional;
    bool optionsEnded = false;

    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        std::optional<std::string> value;
        // An empty argument and a lone "-" count as positional, and the first positional one is
        // the command. Empty paths are thus caught by the checks below with a message of their
        // own.
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            if (!commandName)
                commandName = argument;
            else
                positional.push_back(argument);
        } else if (argument == "--") {
            // Everything after "--" is positional, so a file named -x.pdf can be given.
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            // Returns at once, so help works without a command and whatever follows it is not
            // checked. An error in an earlier argument is still reported first.
            return Only(CliCommand::Help);
        } else if (argument == "--version") {
            return Only(CliCommand::Version);
        } else if (argument == "--verbose" || argument == "-v") {
            request.verbose = true;
        } else if (argument == "--quiet" || argument == "-q") {
            request.quiet = true;
        } else if (TakeValue("--mode", arguments, i, value)) {
            // A missing value equals neither name and so ends in the same message as a wrong one.
            if (value == "standard")
                request.recoveryMode = 1;
            else if (value == "advanced")
                request.recoveryMode = 2;
            else
                return Fail("--mode takes standard or advanced");
        } else if (TakeValue("--password-file", arguments, i, value)) {
            if (!value || value->empty())
                return Fail("--password-file takes a file");
            request.passwordFile = *value;
        } else if (TakeValue("--password", arguments, i, value)) {
            // Only a missing value is refused; "--password=" passes on an empty password, unlike
            // the options that need a file or folder.
            if (!value)
                return Fail("--password takes a password");
            request.password = *value;
        } else if (TakeValue("--dest", arguments, i, value)) {
            if (!value || value->empty())
                return Fail("--dest takes a folder");
            request.destination = *value;
        } else if (TakeValue("--jobs", arguments, i, value)) {
            // Null here covers every unusable count, including 0, which therefore stays free to
            // mean that the option was not given.
            const std::optional<int> jobs = JobCount(value);
            if (!jobs)
                return Fail("--jobs takes a number from 1 to " + std::to_string(kMostJobs));
            request.jobs = *jobs;
        } else if (TakeValue("--report", arguments, i, value)) {
            if (!value || value->empty())
                return Fail("--report takes a file, or - for standard output");
            request.report = *value;
        } else if (argument == "--beside-source") {
            request.besideSource = true;
        } else if (argument == "--images") {
            request.images = true;
        } else if (argument == "--text") {
            request.text = true;
        } else {
            return Fail("unknown option " + argument);
        }
    }

    if (!commandName)
        return Fail("no command given");
    if (request.password && request.passwordFile)
        return Fail("give either --password or --password-file");
    if (request.quiet && request.verbose)
        return Fail("give either --quiet or --verbose");
    // Collected once so that repair and preview refuse these options rather than ignore them
    // silently.
    const bool saveOptions =
        request.destination || request.besideSource || request.images || request.text || request.jobs != 0;
    if (*commandName == "repair" || *commandName == "preview") {
        const bool repair = *commandName == "repair";
        if (saveOptions)
            return Fail("--dest, --beside-source, --images, --text and --jobs belong to save");
        if (!repair && request.report)
            return Fail("--report belongs to repair and save");
        // The command name is not among the positional arguments, so exactly the two paths are
        // left.
        if (positional.size() != 2)
            return Fail(repair ? "repair takes INPUT and OUTPUT" : "preview takes INPUT and DIR");
        request.command = repair ? CliCommand::Repair : CliCommand::Preview;
        request.input = positional[0];
        request.output = positional[1];
        // An unset variable in a quoted shell argument arrives as an empty string and is refused
        // here.
        if (request.input.empty() || request.output.empty())
            return Fail("empty path");
        return CliParse{request, {}};
    }
    if (*commandName == "save") {
        // The two sides are equal when both options are given or neither is, so this one test
        // demands exactly one of them.
        if (request.destination.has_value() == request.besideSource)
            return Fail("save takes either --dest DIR or --beside-source");
        if (positional.empty())
            return Fail("save takes at least one FILE");
        request.command = CliCommand::Save;
        // One empty path refuses the whole request, so no file is repaired before the mistake is
        // noticed.
        for (const std::string& file : positional) {
            if (file.empty())
                return Fail("empty path");
            request.files.emplace_back(file);
        }
        return CliParse{request, {}};
    }
    // Reached only after the general option checks, so an unknown command given with both --quiet
    // and --verbose reports that conflict first.
    return Fail("unknown command " + *commandName);
}
