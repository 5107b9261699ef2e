/*
 * Derives the key that encrypts a document's data from its encryption dictionary and a password.
 * DeriveFileKey splits by revision, and on either side tries the password as the user's first and
 * then as the owner's. Up to revision 4 the key is computed with MD5 and proved with RC4 against
 * /U; from 5 on, a hash proves the password and a second one unwraps the stored key. The string
 * lengths that Interpret checked are a precondition, because the entries are cut at fixed offsets.
 */
#include "pdf/encryption/FileKey.h"

#include "pdf/encryption/Ciphers.h"

#include <algorithm>

namespace pdf {
namespace {

// Fills up short passwords and is also the known text behind the /U check up to revision 4.
constexpr unsigned char kPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                        0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                        0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

std::string PaddedPassword(std::string_view password)
{
    // The result is 32 bytes long: "abc" gets 29 bytes of padding, an empty password becomes the
    // padding itself, and longer ones are cut.
    std::string out(password.substr(0, 32));
    out.append(reinterpret_cast<const char*>(kPadding), 32 - out.size());
    return out;
}

std::string LittleEndian32(uint32_t value)
{
    std::string out(4, '\0');
    // Lowest byte first, whatever the machine's own order: permissions of -4 give the bytes FC FF
    // FF FF.
    for (int i = 0; i < 4; ++i)
        out[static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xff);
    return out;
}

std::string WithXoredKey(std::string key, int with)
{
    for (char& c : key)
        c = static_cast<char>(static_cast<unsigned char>(c) ^ with);
    return key;
}

// RC4 under the key, then under the key XOR 1 ... 19 (or the other way).
std::optional<std::string> Rc4Rounds(std::string_view key, std::string data, bool descending)
{
    for (int round = 0; round < 20; ++round) {
        // Round 0 of the ascending order uses the key unchanged. RC4 undoes itself under the same
        // key, so the descending order takes off what the ascending one put on.
        const int with = descending ? 19 - round : round;
        auto next = crypto::Rc4(WithXoredKey(std::string(key), with), data);
        if (!next)
            return std::nullopt;
        data = std::move(*next);
    }
    return data;
}

// The key a user password gives, before any check (revisions 2 to 4).
std::string RevisionFourKey(const EncryptionDictionary& dict, std::string_view password)
{
    // The order of the parts is fixed by the format; a change in any of them, such as a missing
    // identifier, gives a different key.
    std::string input = PaddedPassword(password) + dict.o.substr(0, 32) +
                        LittleEndian32(static_cast<uint32_t>(dict.p)) + dict.firstId;
    if (dict.r >= 4 && !dict.encryptMetadata)
        input += std::string(4, '\xff');
    std::string hash = crypto::Md5(input);
    if (dict.r >= 3)
        for (int i = 0; i < 50; ++i)
            hash = crypto::Md5(hash.substr(0, dict.keyLength));
    // An MD5 digest has 16 bytes, so a larger keyLength still gives a key of 16.
    return hash.substr(0, dict.keyLength);
}

std::optional<std::string> UserKeyUpToFour(const EncryptionDictionary& dict, std::string_view password)
{
    const std::string key = RevisionFourKey(dict, password);
    if (dict.r == 2) {
        const auto check = crypto::Rc4(key, std::string(reinterpret_cast<const char*>(kPadding), 32));
        if (check && *check == dict.u.substr(0, 32))
            return key;
        return std::nullopt;
    }
    const std::string seed = crypto::Md5(std::string(reinterpret_cast<const char*>(kPadding), 32) + dict.firstId);
    const auto check = Rc4Rounds(key, seed, false);
    // From revision 3 on, the check fills just the first 16 bytes of /U; the rest is arbitrary and
    // must not be compared.
    if (check && *check == dict.u.substr(0, 16))
        return key;
    return std::nullopt;
}

// The owner password unlocks the user password stored, encrypted, in /O.
std::optional<std::string> OwnerKeyUpToFour(const EncryptionDictionary& dict, std::string_view password)
{
    std::string hash = crypto::Md5(PaddedPassword(password));
    if (dict.r >= 3)
        for (int i = 0; i < 50; ++i)
            hash = crypto::Md5(hash);
    const std::string key = hash.substr(0, dict.keyLength);
    const std::string owner = dict.o.substr(0, 32);
    const auto user = dict.r == 2 ? crypto::Rc4(key, owner) : Rc4Rounds(key, owner, true);
    if (!user)
        return std::nullopt;
    // The decrypted password is already padded to 32 bytes, so padding it again changes nothing. A
    // wrong owner password gives noise here, which the user check turns down.
    return UserKeyUpToFour(dict, *user);
}

// The hash of revisions 5 and 6 over password, salt and (for the owner) the
// user entry.
std::optional<std::string> PasswordHash(int revision, std::string_view password, std::string_view salt,
                                        std::string_view userEntry)
{
    std::string k = crypto::Sha256(std::string(password) + std::string(salt) + std::string(userEntry));
    if (revision == 5)
        return k;
    std::string e;
    // Runs at least 64 rounds, and the round test comes first because e is still empty at the
    // start. After 64 rounds a last byte of 40 goes on, as 40 > 32, while 32 stops. A byte is at
    // most 255, so the loop ends after 287 rounds at the latest.
    for (int round = 0; round < 64 || static_cast<unsigned char>(e.back()) > round - 32; ++round) {
        std::string block = std::string(password) + k + std::string(userEntry);
        std::string k1;
        k1.reserve(block.size() * 64);
        // With 64 copies the length is a multiple of 16 whatever the password's length, so no
        // padding is needed: 5 + 32 bytes give 2368, or 148 blocks.
        for (int i = 0; i < 64; ++i)
            k1 += block;
        auto encrypted = crypto::AesCbcEncrypt(std::string_view(k).substr(0, 16), std::string_view(k).substr(16, 16),
                                               k1, false);
        if (!encrypted || encrypted->size() < 16)
            return std::nullopt;
        e = std::move(*encrypted);
        // The digest is chosen by the first 16 bytes, taken as one big number, modulo 3. As 256
        // leaves 1 when divided by 3, the sum of the bytes has the same remainder: bytes 1 and 2
        // make 258 and sum to 3, both remainder 0.
        int sum = 0;
        for (size_t i = 0; i < 16; ++i)
            sum += static_cast<unsigned char>(e[i]);
        switch (sum % 3) {
        case 0: k = crypto::Sha256(e); break;
        case 1: k = crypto::Sha384(e); break;
        default: k = crypto::Sha512(e); break;
        }
        // The next round takes 32 bytes of k as key and IV, and a failed digest is empty.
        if (k.size() < 32)
            return std::nullopt;
    }
    return k.substr(0, 32);
}

std::optional<std::string> KeyFromFiveOn(const EncryptionDictionary& dict, std::string_view password, bool owner)
{
    const std::string& entry = owner ? dict.o : dict.u;
    const std::string& wrapped = owner ? dict.oe : dict.ue;
    const std::string userEntry = owner ? dict.u.substr(0, 48) : std::string{};
    // Bytes 0 to 31 of the entry are the hash to match, 32 to 39 the salt for this check, and 40
    // to 47 the salt for the unwrapping key. The owner's hashes also take in /U.
    const auto check = PasswordHash(dict.r, password, entry.substr(32, 8), userEntry);
    if (!check || *check != entry.substr(0, 32) || wrapped.size() < 32)
        return std::nullopt;
    const auto unwrapKey = PasswordHash(dict.r, password, entry.substr(40, 8), userEntry);
    if (!unwrapKey)
        return std::nullopt;
    // The wrapped key is exactly two blocks, so padding is off.
    return crypto::AesCbcDecrypt(*unwrapKey, std::string(16, '\0'), std::string_view(wrapped).substr(0, 32), false);
}

}  // namespace

std::optional<std::string> DeriveFileKey(const EncryptionDictionary& dict, std::string_view password)
{
    if (dict.r >= 5) {
        // Passwords of these revisions are UTF-8, at most 127 bytes.
        const std::string_view cut = password.substr(0, std::min<size_t>(password.size(), 127));
        if (auto key = KeyFromFiveOn(dict, cut, false))
            return key;
        return KeyFromFiveOn(dict, cut, true);
    }
    if (auto key = UserKeyUpToFour(dict, password))
        return key;
    // Reached when the password fails as the user's; the owner's leads to the same file key by way
    // of /O.
    return OwnerKeyUpToFour(dict, password);
}

}  // namespace pdf
