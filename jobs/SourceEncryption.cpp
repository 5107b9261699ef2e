/*
 * Maps a source into memory, has CheckEncryptionAccess try the password on it, and turns the
 * answer into a yes or no or into a sentence for the user. The functions differ in which answers
 * they act on: SourceNeedsPassword and PasswordShortfall react to a missing or wrong password,
 * while EncryptionShortfall also reports a lost key and unreadable encryption. No mapping is kept
 * or shared between calls.
 */
#include "jobs/SourceEncryption.h"

#include "pdf/encryption/EncryptionAccess.h"
#include "pdf/source/SourceBytes.h"

#include <cstdint>
#include <limits>

namespace {

// Mapped, not read: the check costs no copy of a large source. An
// unreadable source reads as no bytes: the engines report it.
struct WholeSource {
    explicit WholeSource(const std::filesystem::path& source)
    {
        bytes.Map(source, std::numeric_limits<uint64_t>::max());
    }
    pdf::SourceBytes bytes;
};

}  // namespace

bool SourceNeedsPassword(const std::filesystem::path& source, const std::string& password)
{
    const WholeSource whole(source);
    const pdf::EncryptionAccess access = pdf::CheckEncryptionAccess(whole.bytes.view(), password);
    return access == pdf::EncryptionAccess::PasswordNeeded || access == pdf::EncryptionAccess::WrongPassword;
}

std::optional<std::string> PasswordShortfall(const std::filesystem::path& source, const std::string& password)
{
    const WholeSource whole(source);
    switch (pdf::CheckEncryptionAccess(whole.bytes.view(), password)) {
    case pdf::EncryptionAccess::PasswordNeeded:
        return "the file is password-protected: its pages and images need the password";
    case pdf::EncryptionAccess::WrongPassword:
        return "the password given does not open the file: its pages and images need the right password";
    // A lost key or unreadable encryption ends here too, without a message, because the sentences
    // above speak only of the password. EncryptionShortfall is the one that reports them.
    default:
        return std::nullopt;
    }
}

std::optional<std::string> EncryptionShortfall(const std::filesystem::path& source, const std::string& password,
                                               bool objectStreamsSeen)
{
    // The flag is tested first, so the file is searched only when the caller has not seen object
    // streams already. Without such streams there is nothing to report, whatever the encryption.
    if (!objectStreamsSeen && !pdf::HoldsObjectStreams(source))
        return std::nullopt;
    const WholeSource whole(source);
    switch (pdf::CheckEncryptionAccess(whole.bytes.view(), password)) {
    case pdf::EncryptionAccess::PasswordNeeded:
        return "the file is password-protected: objects inside its compressed streams need the password";
    case pdf::EncryptionAccess::WrongPassword:
        return "the password given does not open the file: objects inside its compressed streams need the right "
               "password";
    case pdf::EncryptionAccess::KeyLost:
        return "the file is encrypted and its key is made from cross-reference data that is lost: objects inside "
               "its compressed streams cannot be read";
    case pdf::EncryptionAccess::Unreadable:
        return "the file is encrypted in a way this program cannot read: objects inside its compressed streams "
               "were left out";
    // Named one by one instead of by a default, so that a compiler can point out a newly added
    // state that this switch does not handle.
    case pdf::EncryptionAccess::Plain:
    case pdf::EncryptionAccess::Open:
        break;
    }
    return std::nullopt;
}
