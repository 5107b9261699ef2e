/*
 * Wraps libcrypto's digests, ciphers and random generator in calls on strings. The AES and RC4
 * calls check what the library would not, choose a cipher and hand over to Run, which does the
 * whole init, update and final sequence. RC4 alone depends on shared state, a library context
 * built on first use and kept for the life of the process.
 */
#include "pdf/encryption/Ciphers.h"

#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>

namespace pdf::crypto {
namespace {

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
struct CipherFree {
    void operator()(EVP_CIPHER* cipher) const { EVP_CIPHER_free(cipher); }
};

// RC4 lives in the legacy provider. It is loaded into a library context of
// our own, so that the process-wide defaults stay as the other libraries
// expect them.
OSSL_LIB_CTX* LegacyContext()
{
    // The static is initialised once, even with several threads; a failure is remembered as null,
    // so later calls do not try again.
    static OSSL_LIB_CTX* context = [] {
        OSSL_LIB_CTX* ctx = OSSL_LIB_CTX_new();
        if (ctx == nullptr)
            return ctx;
        // Loading a provider explicitly stops the context from loading the default one by itself,
        // so both are named.
        if (OSSL_PROVIDER_load(ctx, "legacy") == nullptr || OSSL_PROVIDER_load(ctx, "default") == nullptr) {
            OSSL_LIB_CTX_free(ctx);
            return static_cast<OSSL_LIB_CTX*>(nullptr);
        }
        return ctx;
    }();
    return context;
}

std::string Digest(const EVP_MD* md, std::string_view data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // A failed digest is an empty string, which callers can tell from a real one by its length.
    if (EVP_Digest(data.data(), data.size(), out, &size, md, nullptr) != 1)
        return {};
    return std::string(reinterpret_cast<const char*>(out), size);
}

const unsigned char* Bytes(std::string_view text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

std::optional<std::string> Run(const EVP_CIPHER* cipher, bool encrypt, std::string_view key, std::string_view iv,
                               std::string_view data, bool padded)
{
    // The library counts lengths in int. The margin of 64 keeps the input length, and the output
    // length with an added block, within that range.
    if (cipher == nullptr || data.size() > static_cast<size_t>(INT_MAX) - 64)
        return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> ctx(EVP_CIPHER_CTX_new());
    // The first init sets the cipher alone, because the key length must be known before the key is
    // given; RC4 takes keys of varying length.
    if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, nullptr, nullptr, encrypt ? 1 : 0) != 1)
        return std::nullopt;
    if (EVP_CIPHER_CTX_set_key_length(ctx.get(), static_cast<int>(key.size())) != 1 ||
        EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, Bytes(key), iv.empty() ? nullptr : Bytes(iv),
                          encrypt ? 1 : 0) != 1)
        return std::nullopt;
    // With padding off, the final step fails unless the data is whole blocks; with it on,
    // decryption fails when the padding does not check out.
    EVP_CIPHER_CTX_set_padding(ctx.get(), padded ? 1 : 0);
    // Padding can add up to one block of 16 bytes, so 16 bytes of input may give 32. The string is
    // cut to the real length at the end.
    std::string out(data.size() + 32, '\0');
    int written = 0;
    if (EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &written, Bytes(data),
                         static_cast<int>(data.size())) != 1)
        return std::nullopt;
    int last = 0;
    if (EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + written, &last) != 1)
        return std::nullopt;
    out.resize(static_cast<size_t>(written + last));
    return out;
}

const EVP_CIPHER* AesCipher(size_t keySize)
{
    if (keySize == 16)
        return EVP_aes_128_cbc();
    if (keySize == 32)
        return EVP_aes_256_cbc();
    // Other key sizes, 24 bytes among them, reach Run as a null cipher and come back as nullopt.
    return nullptr;
}

}  // namespace

std::string Md5(std::string_view data) { return Digest(EVP_md5(), data); }
std::string Sha256(std::string_view data) { return Digest(EVP_sha256(), data); }
std::string Sha384(std::string_view data) { return Digest(EVP_sha384(), data); }
std::string Sha512(std::string_view data) { return Digest(EVP_sha512(), data); }

std::optional<std::string> Rc4(std::string_view key, std::string_view data)
{
    OSSL_LIB_CTX* context = LegacyContext();
    // An empty key is what a failed digest leads to in the key derivation, so it is refused here.
    if (context == nullptr || key.empty())
        return std::nullopt;
    std::unique_ptr<EVP_CIPHER, CipherFree> rc4(EVP_CIPHER_fetch(context, "RC4", nullptr));
    return Run(rc4.get(), true, key, {}, data, false);
}

std::optional<std::string> AesCbcEncrypt(std::string_view key, std::string_view iv, std::string_view data,
                                         bool padded)
{
    // Run passes the library a bare pointer, from which it reads 16 bytes; a shorter IV would be
    // read past its end.
    if (iv.size() != 16)
        return std::nullopt;
    return Run(AesCipher(key.size()), true, key, iv, data, padded);
}

std::optional<std::string> AesCbcDecrypt(std::string_view key, std::string_view iv, std::string_view data,
                                         bool padded)
{
    if (iv.size() != 16)
        return std::nullopt;
    return Run(AesCipher(key.size()), false, key, iv, data, padded);
}

std::string RandomBytes(size_t count)
{
    std::string out(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1)
        return {};
    return out;
}

}  // namespace pdf::crypto
