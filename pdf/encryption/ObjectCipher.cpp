/*
 * Encrypts and decrypts the strings and streams of single objects under a key that depends on the
 * object's number, its generation and the cipher method. The public calls take the method from
 * m_dict.strings or m_dict.streams and pass the bytes on to Encrypt or Decrypt, which get their
 * key from ObjectKey. AES output carries its 16-byte initialisation vector in front, which is
 * where Decrypt looks for it.
 */
#include "pdf/encryption/ObjectCipher.h"

#include "pdf/encryption/Ciphers.h"
#include "pdf/syntax/PdfStrings.h"

#include <algorithm>

namespace pdf {

std::string ObjectCipher::ObjectKey(int32_t number, int32_t generation, CryptMethod method) const
{
    // AesV3 uses the file key as it is for every object, so number and generation play no part.
    if (method == CryptMethod::AesV3)
        return m_fileKey;
    std::string input = m_fileKey;
    // Low byte first, three bytes of the number and then two of the generation: object 258,
    // generation 0 adds 02 01 00 00 00. Another order or width gives a different key.
    for (int i = 0; i < 3; ++i)
        input += static_cast<char>((static_cast<uint32_t>(number) >> (8 * i)) & 0xff);
    for (int i = 0; i < 2; ++i)
        input += static_cast<char>((static_cast<uint32_t>(generation) >> (8 * i)) & 0xff);
    if (method == CryptMethod::AesV2)
        input += "sAlT";
    // A 5-byte file key gives a 10-byte object key; from 11 bytes on, the whole 16-byte digest is
    // used.
    return crypto::Md5(input).substr(0, std::min<size_t>(m_fileKey.size() + 5, 16));
}

std::optional<std::string> ObjectCipher::Decrypt(CryptMethod method, int32_t number, int32_t generation,
                                                 std::string_view data) const
{
    if (method == CryptMethod::Identity)
        return std::string(data);
    const std::string key = ObjectKey(number, generation, method);
    if (method == CryptMethod::Rc4)
        return crypto::Rc4(key, data);
    // AES data starts with its initialisation vector.
    if (data.size() < 16)
        return std::nullopt;
    const std::string_view iv = data.substr(0, 16);
    const std::string_view body = data.substr(16);
    if (auto plain = crypto::AesCbcDecrypt(key, iv, body, true))
        return plain;
    // Damaged padding: the whole blocks still decrypt.
    return crypto::AesCbcDecrypt(key, iv, body.substr(0, body.size() - body.size() % 16), false);
}

std::optional<std::string> ObjectCipher::DecryptStream(int32_t number, int32_t generation,
                                                       std::string_view data) const
{
    return Decrypt(m_dict.streams, number, generation, data);
}

std::optional<std::string> ObjectCipher::EncryptString(int32_t number, int32_t generation,
                                                       std::string_view bytes) const
{
    return Encrypt(m_dict.strings, number, generation, bytes);
}

std::optional<std::string> ObjectCipher::EncryptStream(int32_t number, int32_t generation,
                                                       std::string_view data) const
{
    return Encrypt(m_dict.streams, number, generation, data);
}

std::optional<std::string> ObjectCipher::Encrypt(CryptMethod method, int32_t number, int32_t generation,
                                                 std::string_view bytes) const
{
    if (method == CryptMethod::Identity)
        return std::string(bytes);
    const std::string key = ObjectKey(number, generation, method);
    if (method == CryptMethod::Rc4)
        return crypto::Rc4(key, bytes);
    const std::string iv = crypto::RandomBytes(16);
    // A short result fails the call, since Decrypt counts on exactly 16 bytes before the
    // ciphertext.
    if (iv.size() != 16)
        return std::nullopt;
    auto encrypted = crypto::AesCbcEncrypt(key, iv, bytes, true);
    if (!encrypted)
        return std::nullopt;
    return iv + *encrypted;
}

std::optional<std::string> ObjectCipher::EncryptStrings(int32_t number, std::string_view text) const
{
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '%') {
            // A comment runs to the line end; a parenthesis in it is no string.
            const size_t eol = std::min(text.find_first_of("\r\n", at), text.size());
            out.append(text.substr(at, eol - at));
            at = eol;
            continue;
        }
        // Both characters are taken at once, or the second "<" would be read as the start of a
        // hexadecimal string.
        if (c == '<' && at + 1 < text.size() && text[at + 1] == '<') {
            out += "<<";
            at += 2;
            continue;
        }
        if (c != '(' && c != '<') {
            out += c;
            ++at;
            continue;
        }
        size_t end = 0;
        const auto plain = ReadStringValue(text, at, end);
        if (!plain)
            return std::nullopt;
        // Objects held in an object stream have generation 0, and the key must be made with it.
        const auto encrypted = EncryptString(number, 0, *plain);
        if (!encrypted)
            return std::nullopt;
        out += HexStringValue(*encrypted);
        // Resuming behind the closed string keeps its contents from being scanned for "%", "(" or
        // "<".
        at = end;
    }
    return out;
}

}  // namespace pdf
