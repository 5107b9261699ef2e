#pragma once
// Encrypted copies of generated fixtures, made by qpdf (tests skip when it
// is absent), and the damage the generator cannot apply to them.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fixture {

struct Protection {
    const char* name;       // "R3 RC4-128" ...
    int revision;
    std::vector<std::string> qpdfArguments;   // after the passwords: "128", "--use-aes=n" ...
};

// R2 (RC4-40), R3 (RC4-128), R4 (AES-128), R5 and R6 (AES-256).
const std::vector<Protection>& AllProtections();

// True when qpdf can be run.
bool QpdfAvailable();

// `plain` encrypted into `encrypted` with object streams; false when qpdf
// fails (its output goes to the test log).
bool Encrypt(const std::filesystem::path& plain, const std::filesystem::path& encrypted,
             const Protection& protection, const std::string& user, const std::string& owner);

// The bytes with every cross-reference stream object blanked.
std::string BlankXrefStreams(std::string bytes);

}  // namespace fixture
