// Encrypted files whose pages sit in object streams, repaired in both modes:
// every page comes back, and the output opens with the source's passwords.
#include "runstate/RecoveryJob.h"
#include "tests/encryption/EncryptedFixtures.h"
#include "tests/fixtures/Oracles.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/RepairModes.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// The password the runs pass to the engines, for the life of the object.
class PasswordScope {
public:
    // The password goes into the one job object the runs share, so two scopes must not overlap:
    // the second would overwrite the first, and whichever ended first would clear it for both.
    explicit PasswordScope(std::string password) { TheRecoveryJob().m_strPassword = std::move(password); }
    ~PasswordScope() { TheRecoveryJob().m_strPassword.clear(); }
};

// Finds the entry by its revision, so the cases here do not depend on the order of the table. The
// reference points into a static table and stays valid after the return; a revision that is not
// listed, such as 7, throws and fails the test.
const fixture::Protection& ProtectionOf(int revision)
{
    for (const fixture::Protection& protection : fixture::AllProtections())
        if (protection.revision == revision)
            return protection;
    throw std::logic_error("no such revision");
}

struct Case {
    int revision;
    std::string user;
    bool blankXref;
};

// Labels a case in failure messages: {6, "user-pw", true} gives "R6 user 'user-pw' xref stream
// blanked" and {3, "", false} gives "R3 intact".
std::string Name(const Case& c)
{
    return "R" + std::to_string(c.revision) + (c.user.empty() ? "" : " user '" + c.user + "'") +
           (c.blankXref ? " xref stream blanked" : " intact");
}

}  // namespace

TEST(EncryptedRepair, EveryPageComesBackUnderTheSamePasswords)
{
    if (!fixture::QpdfAvailable())
        GTEST_SKIP() << "qpdf is not installed";
    fixture::PdfSpec spec;
    spec.pages = 6;
    spec.nodeFanout = 2;
    spec.pageExtra = "/Note (a \\(note\\) on the page)";
    const fixture::PdfFile original = fixture::BuildPdf(spec);
    fixture::TempDir dir;
    fixture::WriteFile(dir / "plain.pdf", original.bytes);
    // When nothing could be rendered this is empty, which turns off the drawing comparison at the
    // end of the loop and leaves the other checks in force.
    const auto originalPages = fixture::RenderGreyPages(dir / "plain.pdf", dir / "plain");

    // Blanking is paired with revision 6 alone: there the file key comes from the password and the
    // encryption dictionary, while up to revision 4 it also needs the file identifier, which is
    // lost with the cross-reference stream.
    const Case cases[] = {
        {3, "", false}, {4, "", false}, {6, "", false}, {6, "", true}, {6, "user-pw", false}, {6, "user-pw", true},
    };
    fixture::RunningScope running;
    for (const Case& c : cases) {
        const auto source = dir / "source.pdf";
        ASSERT_TRUE(fixture::Encrypt(dir / "plain.pdf", source, ProtectionOf(c.revision), c.user, "owner-pw"));
        if (c.blankXref)
            fixture::WriteFile(source, fixture::BlankXrefStreams(fixture::ReadFile(source)));
        // Lives for one case and covers both modes. The destructor clears the password even when
        // an ASSERT leaves the test early, so it cannot leak into a later case or test.
        PasswordScope password(c.user);
        for (const auto& [mode, repair] : fixture::kRepairModes) {
            SCOPED_TRACE(Name(c) + " / " + mode);
            const auto output = dir / "output.pdf";
            ASSERT_TRUE(repair(source, output));

            const fixture::ToolResult shown =
                fixture::RunTool({QPDF_EXECUTABLE, "--password=" + c.user, "--show-encryption", output.string()});
            // The line end in the text searched for makes the whole value match, so the output
            // must keep exactly the source's revision.
            EXPECT_NE(shown.output.find("R = " + std::to_string(c.revision) + "\n"), std::string::npos)
                << shown.output;
            EXPECT_NE(shown.output.find("User password = " + c.user + "\n"), std::string::npos) << shown.output;
            const fixture::ToolResult check =
                fixture::RunTool({QPDF_EXECUTABLE, "--password=" + c.user, "--check", output.string()});
            EXPECT_TRUE(fixture::QpdfCheckClean(check)) << check.output;

            const auto decrypted = dir / "decrypted.pdf";
            // With object streams disabled, dictionaries are written as plain text; inside a
            // compressed object stream the search for the /Note string below would miss it.
            const fixture::ToolResult made = fixture::RunTool(
                {QPDF_EXECUTABLE, "--password=" + c.user, "--decrypt", "--object-streams=disable", output.string(),
                 decrypted.string()});
            ASSERT_EQ(made.exitCode, 0) << made.output;
            // The strings of objects that left the object stream read back.
            EXPECT_NE(fixture::ReadFile(decrypted).find("/Note (a \\(note\\) on the page)"), std::string::npos);
            // Without a page count there is nothing to compare, and the check is passed over.
            if (auto pages = fixture::MuPdfPageCount(decrypted)) {
                EXPECT_EQ(*pages, spec.pages);
            }
            if (!originalPages.empty()) {
                EXPECT_EQ(fixture::RenderGreyPages(decrypted, dir / "repaired"), originalPages);
            }
        }
    }
}

// A stray ")" in a page's content, in an encrypted source: with the password
// at hand the content is decrypted, mended and encrypted again for its own
// object, so the output passes a strict check and draws as the source.
TEST(EncryptedRepair, DamagedContentIsMendedUnderTheSameKey)
{
    if (!fixture::QpdfAvailable())
        GTEST_SKIP() << "qpdf is not installed";
    fixture::PdfSpec spec;
    spec.pages = 2;
    spec.pageContentAt[1] = "BT /F1 24 Tf 72 600 Td (Hello) ) Tj ET\n";
    fixture::TempDir dir;
    fixture::WriteFile(dir / "plain.pdf", fixture::BuildPdf(spec).bytes);
    const auto plainPages = fixture::RenderGreyPages(dir / "plain.pdf", dir / "plain");

    const Case cases[] = {{3, "", false}, {4, "user-pw", false}, {6, "", false}, {6, "user-pw", false}};
    fixture::RunningScope running;
    for (const Case& c : cases) {
        const auto source = dir / "source.pdf";
        ASSERT_TRUE(fixture::Encrypt(dir / "plain.pdf", source, ProtectionOf(c.revision), c.user, "owner-pw"));
        // Shows that qpdf finds fault with the encrypted source before the repair. Without this, a
        // good check of the output could not tell mended content from content that was never
        // broken.
        const fixture::ToolResult damaged =
            fixture::RunTool({QPDF_EXECUTABLE, "--password=" + c.user, "--check", source.string()});
        EXPECT_FALSE(fixture::QpdfCheckClean(damaged)) << damaged.output;
        PasswordScope password(c.user);
        for (const auto& [mode, repair] : fixture::kRepairModes) {
            SCOPED_TRACE(Name(c) + " / " + mode);
            const auto output = dir / "output.pdf";
            ASSERT_TRUE(repair(source, output));
            const fixture::ToolResult check =
                fixture::RunTool({QPDF_EXECUTABLE, "--password=" + c.user, "--check", output.string()});
            EXPECT_TRUE(fixture::QpdfCheckClean(check)) << check.output;
            const auto decrypted = dir / "decrypted.pdf";
            // Only the drawing is compared here, so, unlike in the test above, object streams need
            // not be disabled.
            const fixture::ToolResult made = fixture::RunTool(
                {QPDF_EXECUTABLE, "--password=" + c.user, "--decrypt", output.string(), decrypted.string()});
            ASSERT_EQ(made.exitCode, 0) << made.output;
            if (!plainPages.empty()) {
                EXPECT_EQ(fixture::RenderGreyPages(decrypted, dir / "repaired"), plainPages);
            }
        }
    }
}
