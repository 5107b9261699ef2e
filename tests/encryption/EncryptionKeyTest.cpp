// The encryption dictionary and the file key of documents encrypted by qpdf,
// in every revision, with and without a user password.
#include "pdf/encryption/EncryptionAccess.h"
#include "pdf/encryption/EncryptionDictionary.h"
#include "pdf/encryption/FileKey.h"
#include "pdf/streams/ObjectStreams.h"
#include "tests/encryption/EncryptedFixtures.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// The cipher expected in files made from AllProtections: RC4 for 2 and 3, AES-128 for 4, AES-256
// for 5 and 6. Revision 4 in itself also allows RC4, so the answer for it rests on the
// "--use-aes=y" in its table entry.
pdf::CryptMethod MethodOf(int revision)
{
    if (revision <= 3)
        return pdf::CryptMethod::Rc4;
    return revision == 4 ? pdf::CryptMethod::AesV2 : pdf::CryptMethod::AesV3;
}

// Overlapping matches count too, since each search resumes one character after the last hit: "aa"
// is found twice in "aaa".
size_t Count(std::string_view text, std::string_view needle)
{
    size_t count = 0;
    for (size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

}  // namespace

TEST(EncryptionKey, EveryRevisionOpensWithItsPasswords)
{
    if (!fixture::QpdfAvailable())
        GTEST_SKIP() << "qpdf is not installed";
    fixture::PdfSpec spec;
    spec.pages = 3;
    fixture::TempDir dir;
    fixture::WriteFile(dir / "plain.pdf", fixture::BuildPdf(spec).bytes);
    fixture::RunningScope running;

    for (const fixture::Protection& protection : fixture::AllProtections()) {
        for (const std::string user : {"", "user-pw"}) {
            SCOPED_TRACE(std::string(protection.name) + ", user password '" + user + "'");
            const auto encrypted = dir / "encrypted.pdf";
            ASSERT_TRUE(fixture::Encrypt(dir / "plain.pdf", encrypted, protection, user, "owner-pw"));
            const std::string bytes = fixture::ReadFile(encrypted);

            const auto dict = pdf::ReadEncryptionDictionary(bytes);
            ASSERT_TRUE(dict.has_value());
            EXPECT_EQ(dict->r, protection.revision);
            EXPECT_EQ(dict->streams, MethodOf(protection.revision));
            EXPECT_EQ(dict->strings, MethodOf(protection.revision));
            EXPECT_TRUE(dict->namedByTrailer);

            const auto userKey = pdf::DeriveFileKey(*dict, user);
            ASSERT_TRUE(userKey.has_value());
            // Both passwords must lead to the same key, because the contents are encrypted only
            // once, under that key.
            EXPECT_EQ(pdf::DeriveFileKey(*dict, "owner-pw"), userKey);
            EXPECT_FALSE(pdf::DeriveFileKey(*dict, "wrong").has_value());
            // A file with an empty user password opens with "", so a refusal can be expected only
            // when a real one was set.
            if (!user.empty()) {
                EXPECT_FALSE(pdf::DeriveFileKey(*dict, "").has_value());
            }

            // The key opens the object stream: every page stands in plain sight.
            const auto expanded = ExpandObjectStreams(bytes, user);
            ASSERT_TRUE(expanded.has_value());
            // Each needle includes the character after the name, a newline or a space, so "/Type
            // /Pages" tree nodes are not counted. Together they must give 3.
            EXPECT_EQ(Count(expanded->view(), "/Type /Page\n") + Count(expanded->view(), "/Type /Page "),
                      static_cast<size_t>(spec.pages));
            // The encrypted bytes show no page in this form, so the pages counted above come from
            // the expansion.
            EXPECT_EQ(Count(bytes, "/Type /Page "), 0u);
        }
    }
}

TEST(EncryptionKey, DictionaryFoundByContentWhenTheTrailerIsLost)
{
    if (!fixture::QpdfAvailable())
        GTEST_SKIP() << "qpdf is not installed";
    fixture::TempDir dir;
    fixture::WriteFile(dir / "plain.pdf", fixture::BuildPdf(fixture::PdfSpec{}).bytes);
    for (const fixture::Protection& protection : fixture::AllProtections()) {
        SCOPED_TRACE(protection.name);
        ASSERT_TRUE(fixture::Encrypt(dir / "plain.pdf", dir / "source.pdf", protection, "", "owner-pw"));
        const std::string intact = fixture::ReadFile(dir / "source.pdf");
        const std::string blanked = fixture::BlankXrefStreams(intact);
        // Makes sure no trailer names the dictionary any more; otherwise the search below could
        // succeed in the ordinary way and prove nothing about finding it by content.
        ASSERT_FALSE(pdf::ReadSourceEncryption(blanked).named);

        const auto named = pdf::ReadEncryptionDictionary(intact);
        const auto found = pdf::ReadEncryptionDictionary(blanked);
        ASSERT_TRUE(named && found);
        EXPECT_FALSE(found->namedByTrailer);
        EXPECT_EQ(found->number, named->number);
        EXPECT_TRUE(found->firstId.empty());
        EXPECT_EQ(pdf::CheckEncryptionAccess(intact, ""), pdf::EncryptionAccess::Open);
        // Up to revision 4 the key is made from the identifier, which was lost
        // with the cross-reference stream.
        if (protection.revision >= 5) {
            // From revision 5 the password unlocks a key stored in the dictionary itself, so the
            // lost identifier makes no difference.
            EXPECT_EQ(pdf::DeriveFileKey(*found, ""), pdf::DeriveFileKey(*named, ""));
            EXPECT_EQ(pdf::CheckEncryptionAccess(blanked, ""), pdf::EncryptionAccess::Open);
        } else {
            // The dictionary is still readable, but without the identifier no password can be
            // tested, so the answer is KeyLost and not WrongPassword.
            EXPECT_EQ(pdf::CheckEncryptionAccess(blanked, ""), pdf::EncryptionAccess::KeyLost);
        }
    }
}

TEST(EncryptionKey, AccessNamesWhatThePasswordDoes)
{
    if (!fixture::QpdfAvailable())
        GTEST_SKIP() << "qpdf is not installed";
    fixture::TempDir dir;
    fixture::WriteFile(dir / "plain.pdf", fixture::BuildPdf(fixture::PdfSpec{}).bytes);
    // Index 2 is the "R4 AES-128" entry, so this line depends on the order of the table.
    ASSERT_TRUE(fixture::Encrypt(dir / "plain.pdf", dir / "locked.pdf", fixture::AllProtections()[2], "user-pw",
                                 "owner-pw"));
    const std::string locked = fixture::ReadFile(dir / "locked.pdf");
    const std::string plain = fixture::ReadFile(dir / "plain.pdf");
    using pdf::EncryptionAccess;
    EXPECT_EQ(pdf::CheckEncryptionAccess(plain, ""), EncryptionAccess::Plain);
    // A missing password and a wrong one get different answers: "" on a locked file asks for a
    // password, while "wrong" is rejected as one.
    EXPECT_EQ(pdf::CheckEncryptionAccess(locked, ""), EncryptionAccess::PasswordNeeded);
    EXPECT_EQ(pdf::CheckEncryptionAccess(locked, "wrong"), EncryptionAccess::WrongPassword);
    EXPECT_EQ(pdf::CheckEncryptionAccess(locked, "user-pw"), EncryptionAccess::Open);
    EXPECT_EQ(pdf::CheckEncryptionAccess(locked, "owner-pw"), EncryptionAccess::Open);
    // The trailer names object 9, which the text does not hold. Such a file must count as
    // unreadable, not as plain.
    EXPECT_EQ(pdf::CheckEncryptionAccess("trailer\n<< /Encrypt 9 0 R >>\n", ""), EncryptionAccess::Unreadable);
}

TEST(EncryptionKey, UnreadableDictionariesAreRefused)
{
    // Each object below is numbered 5 to match this reference. The text is written by hand, so
    // this test runs without qpdf.
    const std::string trailer = "trailer\n<< /Root 1 0 R /Encrypt 5 0 R >>\n";
    // Revisions 2 to 4 use 32-byte /O and /U strings; the "short /U" case breaks that rule with a
    // single byte.
    const std::string u32(32, 'u'), o32(32, 'o');
    const std::string entries = " /O (" + o32 + ") /U (" + u32 + ") /P -4";
    struct Case {
        const char* name;
        std::string object;
        bool readable;
    };
    // The second case differs from the first only in its /Filter, so the handler's name alone must
    // cause the refusal. The last case is used again by its index after the loop; keep it at
    // position 6.
    const Case cases[] = {
        {"RC4-40", "5 0 obj\n<< /Filter /Standard /V 1 /R 2" + entries + " >>\nendobj\n", true},
        {"another handler", "5 0 obj\n<< /Filter /PubSec /V 1 /R 2" + entries + " >>\nendobj\n", false},
        {"revision 7", "5 0 obj\n<< /Filter /Standard /V 2 /R 7" + entries + " >>\nendobj\n", false},
        {"no permissions", "5 0 obj\n<< /Filter /Standard /V 2 /R 3 /O (" + o32 + ") /U (" + u32 + ") >>\nendobj\n",
         false},
        {"short /U", "5 0 obj\n<< /Filter /Standard /V 2 /R 3 /O (" + o32 + ") /U (u) /P -4 >>\nendobj\n", false},
        {"unknown crypt filter",
         "5 0 obj\n<< /Filter /Standard /V 4 /R 4 /CF << /StdCF << /CFM /Magic >> >> /StmF /StdCF /StrF /StdCF" +
             entries + " >>\nendobj\n",
         false},
        {"identity streams",
         "5 0 obj\n<< /Filter /Standard /V 4 /R 4 /CF << /StdCF << /CFM /AESV2 >> >> /StrF /StdCF" + entries +
             " >>\nendobj\n",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pdf::ReadEncryptionDictionary(c.object + trailer).has_value(), c.readable);
    }
    // This object has no /StmF, for which the PDF default is Identity, while its /StrF names an
    // AESV2 filter. Streams and strings must therefore get separate methods within one document.
    const auto identity = pdf::ReadEncryptionDictionary(cases[6].object + trailer);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->streams, pdf::CryptMethod::Identity);
    EXPECT_EQ(identity->strings, pdf::CryptMethod::AesV2);
}
