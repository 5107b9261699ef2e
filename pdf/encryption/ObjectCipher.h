#pragma once
// Encryption of one object's data: streams and strings are encrypted with a
// key made from the file key and the object's number and generation.
#include "pdf/encryption/EncryptionDictionary.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pdf {

class ObjectCipher {
public:
    ObjectCipher(const EncryptionDictionary& dict, std::string fileKey) : m_dict(dict), m_fileKey(std::move(fileKey)) {}

    // The stream data of object `number` as it was before encryption;
    // nullopt when it cannot be decrypted.
    std::optional<std::string> DecryptStream(int32_t number, int32_t generation, std::string_view data) const;

    // The text of object `number` (taken from an object stream, where its
    // strings stood plain) with every string value encrypted for the
    // object, written as a hexadecimal string; nullopt when a string does
    // not close or cannot be encrypted.
    std::optional<std::string> EncryptStrings(int32_t number, std::string_view objectText) const;

    // `bytes` encrypted as a string of object `number`.
    std::optional<std::string> EncryptString(int32_t number, int32_t generation, std::string_view bytes) const;

    // Stream data encrypted for object `number`.
    std::optional<std::string> EncryptStream(int32_t number, int32_t generation, std::string_view data) const;

    const EncryptionDictionary& Dictionary() const { return m_dict; }

private:
    std::string ObjectKey(int32_t number, int32_t generation, CryptMethod method) const;
    std::optional<std::string> Decrypt(CryptMethod method, int32_t number, int32_t generation,
                                       std::string_view data) const;
    std::optional<std::string> Encrypt(CryptMethod method, int32_t number, int32_t generation,
                                       std::string_view bytes) const;

    EncryptionDictionary m_dict;
    std::string m_fileKey;
};

}  // namespace pdf
