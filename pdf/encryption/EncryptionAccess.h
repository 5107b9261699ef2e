#pragma once
// Whether the objects an encrypted source keeps in object streams can be
// read with the password at hand, and if not, why.
#include <filesystem>
#include <string_view>

namespace pdf {

enum class EncryptionAccess {
    Plain,            // not encrypted
    Open,             // the password (or the empty one) opens it
    PasswordNeeded,   // a user password is set and none was given
    WrongPassword,    // the password given opens nothing
    KeyLost,          // the identifier the key is made from was lost with the trailer
    Unreadable,       // encrypted by a handler or revision this program does not read
};

EncryptionAccess CheckEncryptionAccess(std::string_view source, std::string_view password);

// True when the source file keeps objects in object streams, which
// encryption hides from a repair that cannot open it. Searched in blocks,
// not held whole; false when it cannot be read.
bool HoldsObjectStreams(const std::filesystem::path& source);

}  // namespace pdf
