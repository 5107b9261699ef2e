#pragma once
// The cryptographic primitives that encrypted documents use, from libcrypto:
// digests, RC4 and AES in CBC mode. Each call stands alone and returns an
// empty result when the library refuses (a missing provider, a bad length).
#include <optional>
#include <string>
#include <string_view>

namespace pdf::crypto {

std::string Md5(std::string_view data);
std::string Sha256(std::string_view data);
std::string Sha384(std::string_view data);
std::string Sha512(std::string_view data);

// RC4 is symmetric: the same call encrypts and decrypts. nullopt when the
// library offers no RC4.
std::optional<std::string> Rc4(std::string_view key, std::string_view data);

// AES-CBC with a key of 16 or 32 bytes. `padded` adds or removes the
// block padding; without it the data must be whole blocks.
std::optional<std::string> AesCbcEncrypt(std::string_view key, std::string_view iv, std::string_view data,
                                         bool padded);
std::optional<std::string> AesCbcDecrypt(std::string_view key, std::string_view iv, std::string_view data,
                                         bool padded);

// `count` bytes from the library's secure generator; empty on failure.
std::string RandomBytes(size_t count);

}  // namespace pdf::crypto
