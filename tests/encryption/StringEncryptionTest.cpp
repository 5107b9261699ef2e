// Strings of an object taken out of an object stream, encrypted for the
// object: every string form is read to its bytes, and nothing else changes.
#include "pdf/encryption/ObjectCipher.h"
#include "pdf/syntax/PdfStrings.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The hexadecimal strings of `text` decrypted; the text with each replaced
// by "<>" goes to `skeleton`.
std::vector<std::string> DecryptedStrings(const pdf::ObjectCipher& cipher, int32_t number, const std::string& text,
                                          std::string& skeleton)
{
    std::vector<std::string> strings;
    skeleton.clear();
    for (size_t at = 0; at < text.size();) {
        // The walk counts on encrypted strings being written in hexadecimal: one left in
        // parentheses would be copied into the skeleton and fail the comparison there. "<<" is
        // taken as two bytes, so that its second "<" is not read as the start of a string.
        if (text.compare(at, 2, "<<") == 0 || text[at] != '<') {
            const size_t step = text.compare(at, 2, "<<") == 0 ? 2 : 1;
            skeleton += text.substr(at, step);
            at += step;
            continue;
        }
        size_t end = 0;
        const auto bytes = pdf::ReadStringValue(text, at, end);
        EXPECT_TRUE(bytes.has_value());
        if (!bytes)
            break;
        // A failed decryption becomes "?", which no case expects, so it shows up as a mismatch.
        strings.push_back(cipher.DecryptStream(number, 0, *bytes).value_or("?"));
        skeleton += "<>";
        at = end;
    }
    return strings;
}

pdf::ObjectCipher CipherFor(pdf::CryptMethod method, size_t keySize)
{
    pdf::EncryptionDictionary dict;
    // Both get the same method because what EncryptStrings writes is read back here with
    // DecryptStream.
    dict.streams = dict.strings = method;
    return pdf::ObjectCipher(dict, std::string(keySize, '\x5a'));
}

}  // namespace

TEST(StringEncryption, EveryStringFormIsEncryptedForItsObject)
{
    struct Case {
        const char* name;
        std::string text;
        std::string skeleton;
        std::vector<std::string> strings;
    };
    // In "escapes", \101 is octal for A, \q loses its backslash, and \0053 is byte 5 followed by
    // the digit 3, since an octal escape takes at most three digits. In the hexadecimal case the
    // odd <414> is padded with a zero to 41 40, which is "A@".
    const Case cases[] = {
        {"escaped parentheses", "<< /T (a\\(b\\)c) >>", "<< /T <> >>", {"a(b)c"}},
        {"nested parentheses", "<< /T (x(y)z) >>", "<< /T <> >>", {"x(y)z"}},
        {"escapes", "[(\\101\\n\\\\\\q) (\\0053)]", "[<> <>]", {"A\n\\q", "\0053"}},
        {"line continuation and bare CR LF", "(ab\\\ncd\r\nef)", "<>", {"abcd\nef"}},
        {"hex with space and odd digit", "<</A<41 42>/B<414>>>", "<</A<>/B<>>>", {"AB", "A@"}},
        {"comment holding a parenthesis", "<< /A 1 % (not a string\n/B (b) >>", "<< /A 1 % (not a string\n/B <> >>",
         {"b"}},
        {"no string", "<< /Type /Page /Parent 3 0 R >>", "<< /Type /Page /Parent 3 0 R >>", {}},
        {"empty strings", "[() <>]", "[<> <>]", {"", ""}},
    };
    const std::pair<const char*, pdf::ObjectCipher> ciphers[] = {
        {"RC4", CipherFor(pdf::CryptMethod::Rc4, 16)},
        {"AES-128", CipherFor(pdf::CryptMethod::AesV2, 16)},
        {"AES-256", CipherFor(pdf::CryptMethod::AesV3, 32)},
    };
    for (const auto& [cipherName, cipher] : ciphers) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(cipherName) + ": " + c.name);
            const auto encrypted = cipher.EncryptStrings(12, c.text);
            ASSERT_TRUE(encrypted.has_value());
            std::string skeleton;
            EXPECT_EQ(DecryptedStrings(cipher, 12, *encrypted, skeleton), c.strings);
            EXPECT_EQ(skeleton, c.skeleton);
        }
    }
}

TEST(StringEncryption, KeysDifferByObjectAndUnclosedStringsAreRefused)
{
    const pdf::ObjectCipher rc4 = CipherFor(pdf::CryptMethod::Rc4, 5);
    // RC4 adds no initialization vector, so equal keys would turn equal text into equal output; a
    // difference here can come only from the object number. Two refused calls would compare equal
    // and fail as well.
    EXPECT_NE(rc4.EncryptStrings(12, "(same)"), rc4.EncryptStrings(13, "(same)"));
    // The three texts end without ")", hold a character that is no hexadecimal digit, and stop in
    // the middle of an escape.
    for (const char* text : {"<< /T (open >>", "<< /T <41x2> >>", "(a\\"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(rc4.EncryptStrings(12, text).has_value());
    }
}
