#pragma once
// Where the tool takes the password of encrypted sources from: --password,
// the first line of --password-file, or the PAGEWRIGHT_PASSWORD environment
// variable. The password itself is never printed.
#include "cli/CliOptions.h"

#include <optional>
#include <string>

struct PasswordChoice {
    std::string password;                 // empty: none given
    std::optional<std::string> problem;   // why the password file could not be read
};

PasswordChoice ChoosePassword(const CliRequest& request);
