/*
 * Turns the outcome of reading the encryption dictionary and trying the password into one answer
 * for the caller.
 */
#include "pdf/encryption/EncryptionAccess.h"

#include "pdf/encryption/EncryptionDictionary.h"
#include "pdf/encryption/FileKey.h"
#include "pdf/source/WholeFile.h"

namespace pdf {

EncryptionAccess CheckEncryptionAccess(std::string_view source, std::string_view password)
{
    const SourceEncryption encryption = ReadSourceEncryption(source);
    const auto& dict = encryption.dictionary;
    if (!dict)
        return encryption.named ? EncryptionAccess::Unreadable : EncryptionAccess::Plain;
    // Tried even when the trailer is lost, since the key may come out right without an identifier.
    // A failure is explained afterwards, with the lost identifier ahead of the password.
    if (DeriveFileKey(*dict, password))
        return EncryptionAccess::Open;
    // Revisions up to 4 build the key from the trailer's identifier.
    if (!dict->namedByTrailer && dict->r <= 4)
        return EncryptionAccess::KeyLost;
    return password.empty() ? EncryptionAccess::PasswordNeeded : EncryptionAccess::WrongPassword;
}

bool HoldsObjectStreams(const std::filesystem::path& source)
{
    return FileHolds(source, "/ObjStm");
}

}  // namespace pdf
