/*
 * Makes encrypted PDF fixtures by running qpdf, and damages them by blanking their cross-reference
 * streams. A caller asks whether qpdf is there, picks an entry from the shared table and hands it
 * to Encrypt, which puts that entry's arguments on the command line. The blanking works on bytes
 * in memory, so the caller reads and writes the file around it.
 */
#include "tests/encryption/EncryptedFixtures.h"

#include "tests/fixtures/Oracles.h"
#include "tests/fixtures/PdfFixture.h"

#include <iostream>

namespace fixture {

const std::vector<Protection>& AllProtections()
{
    static const std::vector<Protection> all = {
        {"R2 RC4-40", 2, {"40"}},
        {"R3 RC4-128", 3, {"128", "--use-aes=n"}},
        {"R4 AES-128", 4, {"128", "--use-aes=y"}},
        {"R5 AES-256", 5, {"256", "--force-R5"}},
        {"R6 AES-256", 6, {"256"}},
    };
    return all;
}

bool QpdfAvailable()
{
    return std::string(QPDF_EXECUTABLE).size() > 0 && std::filesystem::exists(QPDF_EXECUTABLE);
}

bool Encrypt(const std::filesystem::path& plain, const std::filesystem::path& encrypted,
             const Protection& protection, const std::string& user, const std::string& owner)
{
    // RC4 counts as weak; these files are made to be read, not to protect.
    std::vector<std::string> command = {QPDF_EXECUTABLE, "--allow-weak-crypto", "--object-streams=generate",
                                        "--encrypt", user, owner};
    // The key length and its options must follow the two passwords directly; "--" closes that
    // group before the file names.
    command.insert(command.end(), protection.qpdfArguments.begin(), protection.qpdfArguments.end());
    command.insert(command.end(), {"--", plain.string(), encrypted.string()});
    const ToolResult made = RunTool(command);
    if (made.exitCode != 0)
        std::cerr << made.output;
    return made.exitCode == 0;
}

std::string BlankXrefStreams(std::string bytes)
{
    for (size_t type = bytes.find("/Type /XRef"); type != std::string::npos; type = bytes.find("/Type /XRef", type)) {
        const size_t begin = bytes.rfind("endobj", type);
        // The object starts after the previous "endobj" (6 characters), or, with none before it,
        // on the second line, which spares the header.
        const size_t start = begin == std::string::npos ? bytes.find('\n') + 1 : begin + 6;
        const size_t end = bytes.find("endobj", type);
        const size_t stop = end == std::string::npos ? bytes.size() : end + 6;
        BlankRange(bytes, start, stop);
        type = stop;
    }
    return bytes;
}

}  // namespace fixture
