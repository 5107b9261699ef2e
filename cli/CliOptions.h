#pragma once
// The command line of pagewright-cli, parsed into one request.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

enum class CliCommand { Help, Version, Repair, Save, Preview };

struct CliRequest {
    CliCommand command = CliCommand::Help;
    int recoveryMode = 1;                       // 1 Standard, 2 Advanced
    bool verbose = false;                       // the runs' status texts and the PDF library's warnings
    bool quiet = false;                         // errors alone
    std::filesystem::path input;                // repair, preview
    std::filesystem::path output;               // repair: the file; preview: the folder
    std::optional<std::filesystem::path> destination;   // save --dest
    bool besideSource = false;
    bool images = false;
    bool text = false;
    std::vector<std::filesystem::path> files;   // save
    std::optional<std::string> password;        // --password
    std::optional<std::filesystem::path> passwordFile;   // --password-file
    int jobs = 0;                               // save: files at once; 0 for one per processor
    std::optional<std::filesystem::path> report;        // repair, save: the report's file, "-" standard output
};

struct CliParse {
    std::optional<CliRequest> request;
    std::string error;                          // set when the command line is unusable
};

CliParse ParseCommandLine(const std::vector<std::string>& arguments);

std::string UsageText();
