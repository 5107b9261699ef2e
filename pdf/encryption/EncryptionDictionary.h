#pragma once
// The password-based encryption a document declares: the dictionary its
// trailer (or cross-reference stream) names under /Encrypt, and the first
// part of its /ID, which the key derivation mixes in.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pdf {

class SourceKeywords;

// How one kind of data (streams or strings) is encrypted.
enum class CryptMethod { Identity, Rc4, AesV2, AesV3 };

struct EncryptionDictionary {
    int32_t number = 0;            // the object that holds the dictionary; 0 when direct
    int v = 0;                     // /V: the algorithm
    int r = 0;                     // /R: the revision of the password handling
    size_t keyLength = 5;          // the file key's length in bytes
    std::string o, u, oe, ue;      // password checks and wrapped keys
    int32_t p = 0;                 // permission bits
    bool encryptMetadata = true;
    CryptMethod streams = CryptMethod::Rc4;   // /StmF
    std::string streamFilterName = "/StdCF";
    CryptMethod strings = CryptMethod::Rc4;   // /StrF
    std::string firstId;           // first string of the trailer's /ID
    bool namedByTrailer = true;    // false: found by its content, its trailer lost
};

// The encryption the source declares, when it names one that this program
// can read: the standard password handler, /V 1, 2, 4 or 5, /R 2 to 6.
// When no trailer names one (its cross-reference stream was lost), an object
// that reads as such a dictionary counts, without an identifier.
// nullopt when there is none, or it cannot be read.
std::optional<EncryptionDictionary> ReadEncryptionDictionary(std::string_view source);

// What one search of the source finds: whether the bytes name an /Encrypt
// entry anywhere, and the dictionary as ReadEncryptionDictionary reads it.
struct SourceEncryption {
    bool named = false;
    std::optional<EncryptionDictionary> dictionary;
};
// `found`: the keywords' places in `source`, when a pass found them.
SourceEncryption ReadSourceEncryption(std::string_view source, const SourceKeywords* found = nullptr);

}  // namespace pdf
