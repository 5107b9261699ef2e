#include "cli/PasswordSource.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

// Only the first line of a password file counts, and no password is longer.
constexpr std::streamsize kLongestPassword = 4096;

}  // namespace

PasswordChoice ChoosePassword(const CliRequest& request)
{
    if (request.password)
        return {*request.password, std::nullopt};
    if (request.passwordFile) {
        std::ifstream in(*request.passwordFile, std::ios::binary);
        if (!in)
            return {{}, std::string("cannot be read: ") + std::strerror(errno)};
        // Read with a bound: the file may be a device that never ends.
        std::string text(static_cast<size_t>(kLongestPassword), '\0');
        in.read(text.data(), kLongestPassword);
        text.resize(static_cast<size_t>(in.gcount()));
        std::string line = text.substr(0, text.find('\n'));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return {line, std::nullopt};
    }
    if (const char* variable = std::getenv("PAGEWRIGHT_PASSWORD"))
        return {variable, std::nullopt};
    return {};
}
