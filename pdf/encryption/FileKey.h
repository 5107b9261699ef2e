#pragma once
// The file key of a password-encrypted document: derived from the user
// password, or from the owner password, and checked against the values the
// encryption dictionary holds.
#include "pdf/encryption/EncryptionDictionary.h"

#include <optional>
#include <string>
#include <string_view>

namespace pdf {

// The file key that `password` opens, tried as the user password and then as
// the owner password; nullopt when it opens neither.
std::optional<std::string> DeriveFileKey(const EncryptionDictionary& dict, std::string_view password);

}  // namespace pdf
