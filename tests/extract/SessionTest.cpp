/*
 * Exercises the life of a session: opening intact, damaged, encrypted and unusable files, using a
 * session that has nothing open, and drawing from several threads. Each test builds its PDF with
 * the fixtures, writes it into a temporary folder and compares what the session reports with what
 * the fixture recorded, such as image object numbers. A session is opened, queried and closed in
 * that order, and its m_nError separates a file that cannot be read (-1) from content the library
 * rejects (above 0). The threaded tests give each thread sessions and output files of its own.
 */
#include "extract/CPDFMgmtcls.h"
#include "tests/fixtures/Oracles.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"

#include <QImage>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

using fixture::ImageKind;
using fixture::PdfSpec;

namespace {

// Two images of different kinds let the tests check that both are found again under their own
// numbers after a repair.
PdfSpec TwoPagesTwoImages()
{
    PdfSpec spec;
    spec.pages = 2;
    spec.images = {fixture::Image(ImageKind::Rgb, 8, 8, true), fixture::Image(ImageKind::Gray, 4, 4)};
    return spec;
}

std::vector<int> ImageNumbers(CPDFMgmtcls& session)
{
    std::vector<int> found;
    // Numbers run from 0 up to the count, which is one more than the highest object number, so the
    // result is in ascending order.
    for (int n = 0; n < session.GetObjectCount(); ++n)
        if (session.IsImageObject(n))
            found.push_back(n);
    return found;
}

}  // namespace

TEST(DocumentSession, OpensDamagedFilesInRepairingMode)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*damage)(fixture::PdfFile&);
    };
    const Case cases[] = {
        {"intact", [](fixture::PdfFile&) {}},
        {"no cross-reference table", [](fixture::PdfFile& f) { fixture::BlankXref(f); }},
        {"no trailer, catalog found by its type",
         [](fixture::PdfFile& f) {
             fixture::BlankXref(f);
             fixture::DropTrailer(f);
         }},
        {"no xref, trailer or startxref",
         [](fixture::PdfFile& f) { f.bytes = fixture::Truncate(f.bytes, f.xrefOffset); }},
    };
    fixture::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is built anew for each case because the damage is done in place.
        fixture::PdfFile file = fixture::BuildPdf(TwoPagesTwoImages());
        c.damage(file);
        fixture::WriteFile(dir / "doc.pdf", file.bytes);

        CPDFMgmtcls session;
        session.SetLibraryMessages(false);
        ASSERT_TRUE(session.OpenDocument(dir / "doc.pdf")) << session.m_nError;
        EXPECT_EQ(session.m_nError, 0);
        EXPECT_EQ(session.GetPageCount(), 2);
        // Number 0 is counted too: with 9 as the highest object number the count is 10. This must
        // hold after a repair as well.
        EXPECT_EQ(session.GetObjectCount(), file.highestNumber + 1);
        EXPECT_EQ(ImageNumbers(session), file.images);
        EXPECT_TRUE(session.RenderPage(2, dir / "page.png"));
        session.CloseDocument();
        // Closing must reset both counts, so that no caller walks pages or objects of a document
        // that is gone.
        EXPECT_EQ(session.GetPageCount(), 0);
        EXPECT_EQ(session.GetObjectCount(), 0);
    }
}

TEST(DocumentSession, RefusesWhatIsNotADocument)
{
    fixture::TempDir dir;
    fixture::WriteFile(dir / "text.pdf", "Just some text, no PDF objects at all.\n");
    fixture::WriteFile(dir / "empty.pdf", "");
    fixture::WriteFile(dir / "unreadable.pdf", fixture::BuildPdf(PdfSpec{}).bytes);
    // Mode 0 takes away read permission from the owner too.
    chmod((dir / "unreadable.pdf").c_str(), 0);
    // Root may read a file whatever its mode, so the unreadable case further down cannot be shown
    // when running as root.
    const bool asRoot = geteuid() == 0;

    struct Case {
        const char* name;
        std::filesystem::path path;
        bool fileItselfFails;   // -1: the library was never asked
    };
    const Case cases[] = {
        {"not a PDF", dir / "text.pdf", false},
        {"empty file", dir / "empty.pdf", false},
        {"missing file", dir / "missing.pdf", true},
        {"a folder", dir.path(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPDFMgmtcls session;
        session.SetLibraryMessages(false);
        EXPECT_FALSE(session.OpenDocument(c.path));
        // A missing file or a folder fails before any PDF parsing and gives -1; text and an empty
        // file can be read, so the library's own positive code is expected.
        if (c.fileItselfFails)
            EXPECT_EQ(session.m_nError, -1);
        else
            EXPECT_GT(session.m_nError, 0);
        EXPECT_EQ(session.GetPageCount(), 0);
        // A session whose open failed must behave like an empty one and must not create the output
        // file.
        EXPECT_FALSE(session.RenderPage(1, dir / "page.png"));
        EXPECT_FALSE(std::filesystem::exists(dir / "page.png"));
        // Closing after a failed open, and closing twice, must both be harmless.
        session.CloseDocument();
        session.CloseDocument();
    }
    if (!asRoot) {
        CPDFMgmtcls session;
        EXPECT_FALSE(session.OpenDocument(dir / "unreadable.pdf"));
        EXPECT_EQ(session.m_nError, -1);
    }
}

TEST(DocumentSession, EmptySessionRefusesEveryCall)
{
    fixture::TempDir dir;
    CPDFMgmtcls session;
    // A new session already reports -1, so 0 is seen only after something has succeeded.
    EXPECT_EQ(session.m_nError, -1);
    EXPECT_EQ(session.m_pXref, nullptr);
    EXPECT_EQ(session.GetPageCount(), 0);
    EXPECT_EQ(session.GetObjectCount(), 0);
    EXPECT_FALSE(session.IsImageObject(1));
    EXPECT_FALSE(session.ExtractImage(1, dir / "x.png"));
    EXPECT_FALSE(session.RenderPage(1, dir / "x.png"));
    EXPECT_FALSE(session.ExtractText(dir / "x.txt"));
    // The three output calls above must refuse before they create their files.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    session.CloseDocument();
}

TEST(DocumentSession, EmptyUserPasswordOpensOtherPasswordsDoNot)
{
    if (std::string(QPDF_EXECUTABLE).empty())
        GTEST_SKIP() << "qpdf is not installed";
    fixture::TempDir dir;
    PdfSpec spec;
    spec.images = {fixture::Image(ImageKind::Gray, 4, 4)};
    const fixture::PdfFile plain = fixture::BuildPdf(spec);
    fixture::WriteFile(dir / "plain.pdf", plain.bytes);

    struct Case {
        const char* user;
        const char* bits;
        bool opens;
    };
    // Covers both key lengths with and without a user password; the session is never given a
    // password, so only files with an empty one can open.
    for (const Case& c : {Case{"", "128", true}, Case{"", "256", true}, Case{"secret", "128", false},
                          Case{"secret", "256", false}}) {
        SCOPED_TRACE(std::string("user '") + c.user + "', " + c.bits + " bits");
        const auto encrypted = dir / "encrypted.pdf";
        std::vector<std::string> command = {QPDF_EXECUTABLE, "--encrypt", c.user, "owner-pw", c.bits};
        // With 128 bits qpdf uses AES only when told to, while 256 bits implies it.
        if (std::string(c.bits) == "128")
            command.push_back("--use-aes=y");
        // The double dash ends the encryption options; the input and output paths follow it.
        command.insert(command.end(), {"--", (dir / "plain.pdf").string(), encrypted.string()});
        const fixture::ToolResult made = fixture::RunTool(command);
        ASSERT_EQ(made.exitCode, 0) << made.output;
        CPDFMgmtcls session;
        session.SetLibraryMessages(false);
        EXPECT_EQ(session.OpenDocument(encrypted), c.opens);
        if (!c.opens) {
            EXPECT_GT(session.m_nError, 0);
            // A refused document has no pages or images to check.
            continue;
        }
        EXPECT_EQ(session.GetPageCount(), 1);
        // Decryption works: the image decodes and the page draws.
        EXPECT_TRUE(session.ExtractImage(plain.images[0], dir / "image.png"));
        EXPECT_TRUE(session.RenderPage(1, dir / "page.png"));
    }
}

TEST(DocumentSession, LibraryMessagesCanBeSilenced)
{
    fixture::TempDir dir;
    fixture::PdfFile file = fixture::BuildPdf(PdfSpec{});
    // The missing cross-reference table forces a repair, which is what makes the library print
    // something.
    fixture::BlankXref(file);
    fixture::WriteFile(dir / "damaged.pdf", file.bytes);

    for (bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "shown" : "silenced");
        testing::internal::CaptureStderr();
        {
            // The session lives in an inner scope, so whatever it prints while being destroyed is
            // captured too.
            CPDFMgmtcls session;
            session.SetLibraryMessages(shown);
            EXPECT_TRUE(session.OpenDocument(dir / "damaged.pdf"));
            EXPECT_FALSE(session.IsImageObject(99));
        }
        const std::string messages = testing::internal::GetCapturedStderr();
        // One comparison checks both directions: the repair message must appear when shown and
        // must be missing when silenced.
        EXPECT_EQ(messages.find("repair") != std::string::npos, shown) << messages;
        // Catches other output too, which a search for one word would miss.
        EXPECT_EQ(messages.empty(), !shown) << messages;
    }
}

// Sessions on several worker threads at once, as when a save run overlaps
// the end of a preview: each has its own context.
TEST(DocumentSession, SessionsOnSeveralThreads)
{
    fixture::TempDir dir;
    const fixture::PdfFile file = fixture::BuildPdf(TwoPagesTwoImages());
    fixture::WriteFile(dir / "doc.pdf", file.bytes);
    std::vector<std::thread> threads;
    // Sized before the threads start, so each writes its own element and neither a lock nor a
    // reallocation is involved.
    std::vector<int> rendered(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                CPDFMgmtcls session;
                // A failed open is not reported here; it shows as a count below 5 at the end.
                if (!session.OpenDocument(dir / "doc.pdf"))
                    continue;
                // The thread number in the name keeps threads from overwriting each other's
                // output.
                const auto png = dir / ("t" + std::to_string(t) + ".png");
                // The conditional covers the whole && expression, so a round counts 1 only if both
                // the page and the image were written.
                rendered[t] += session.RenderPage(1, png) && session.ExtractImage(file.images[0], png) ? 1 : 0;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // Four threads with five successful rounds each; the counts are read after the joins.
    EXPECT_EQ(rendered, std::vector<int>(4, 5));
}

// Sessions opened beside one draw on threads of their own at the same time: every page comes out byte for byte as the first
// session draws it alone, also at the fast compression, whose pixels are
// the same.
TEST(DocumentSession, SessionsBesideOneDrawTheSamePagesOnTheirOwnThreads)
{
    fixture::TempDir dir;
    PdfSpec spec = TwoPagesTwoImages();
    spec.pages = 6;
    const fixture::PdfFile file = fixture::BuildPdf(spec);
    fixture::WriteFile(dir / "doc.pdf", file.bytes);
    CPDFMgmtcls first;
    ASSERT_TRUE(first.OpenDocument(dir / "doc.pdf"));
    std::vector<std::string> alone;
    // The reference pages are drawn before other sessions exist and before fast compression is
    // set, so they hold the default level's bytes.
    for (int page = 1; page <= spec.pages; ++page) {
        ASSERT_TRUE(first.RenderPage(page, dir / "alone.png"));
        alone.push_back(fixture::ReadFile(dir / "alone.png"));
    }

    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast" : "default");
        // Set before the sessions are opened beside this one, because they are expected to take
        // over its PNG level, as checked below.
        first.SetFastPng(fast);
        // Declared inside the loop, so these sessions are destroyed before the first one, which
        // they were opened beside. The pointers keep each session at a fixed address while the
        // vector grows.
        std::vector<std::unique_ptr<CPDFMgmtcls>> beside;
        for (int t = 0; t < 3; ++t) {
            beside.push_back(std::make_unique<CPDFMgmtcls>());
            ASSERT_TRUE(beside.back()->OpenDocumentBeside(first, dir / "doc.pdf"));
            EXPECT_EQ(beside.back()->PngLevel(), first.PngLevel());
        }
        // One list per thread, created up front, so a thread appends only to its own. A failed
        // render adds an empty string, which keeps later pages at their index.
        std::vector<std::vector<std::string>> drawn(beside.size());
        std::vector<std::thread> threads;
        for (size_t t = 0; t < beside.size(); ++t)
            threads.emplace_back([&, t] {
                const auto png = dir / ("t" + std::to_string(t) + ".png");
                for (int page = 1; page <= spec.pages; ++page)
                    drawn[t].push_back(beside[t]->RenderPage(page, png) ? fixture::ReadFile(png) : std::string());
            });
        for (std::thread& thread : threads)
            thread.join();
        for (size_t t = 0; t < beside.size(); ++t)
            for (int page = 0; page < spec.pages; ++page) {
                // At the default level the files must match byte for byte. Fast compression gives
                // different bytes for the same picture, so there the decoded pixels are compared.
                if (!fast) {
                    EXPECT_EQ(drawn[t][page], alone[page]) << "thread " << t << ", page " << page + 1;
                    continue;
                }
                const QImage quick = QImage::fromData(QByteArray::fromStdString(drawn[t][page]), "PNG");
                const QImage small = QImage::fromData(QByteArray::fromStdString(alone[page]), "PNG");
                // Two null images compare equal, so without this a pair that failed to load would
                // pass.
                ASSERT_FALSE(quick.isNull());
                EXPECT_EQ(quick, small) << "thread " << t << ", page " << page + 1;
            }
    }
}

TEST(DocumentSession, NothingOpensBesideAClosedSession)
{
    fixture::TempDir dir;
    fixture::WriteFile(dir / "doc.pdf", fixture::BuildPdf(PdfSpec{}).bytes);
    CPDFMgmtcls closed;
    CPDFMgmtcls session;
    EXPECT_FALSE(session.OpenDocumentBeside(closed, dir / "doc.pdf"));
    // The session is still closed itself, so it cannot serve as its own basis either.
    EXPECT_FALSE(session.OpenDocumentBeside(session, dir / "doc.pdf"));
    EXPECT_EQ(session.GetPageCount(), 0);
}
