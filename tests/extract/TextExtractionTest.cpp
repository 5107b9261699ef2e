/*
 * Extracts the text of generated documents into a file and checks it page by page. PagesOfText
 * writes and opens the PDF, runs the extraction and splits the result at form feeds, so that index
 * i stands for page i + 1. The session is passed in by the caller and stays open, which lets a
 * test go on using it.
 */
#include "extract/CPDFMgmtcls.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> SplitPages(const std::string& text)
{
    // Starting with one entry makes n separators give n + 1 pages: "a\fb" gives two, and empty
    // text gives one empty page. A form feed after the last page would add an extra entry and fail
    // the size checks.
    std::vector<std::string> pages(1);
    for (char c : text) {
        if (c == '\f')
            pages.emplace_back();
        else
            pages.back() += c;
    }
    return pages;
}

// Opens the document in a session and extracts its text, page by page.
std::vector<std::string> PagesOfText(const fixture::PdfFile& file, const fixture::TempDir& dir, CPDFMgmtcls& session)
{
    fixture::WriteFile(dir / "doc.pdf", file.bytes);
    session.SetLibraryMessages(false);
    EXPECT_TRUE(session.OpenDocument(dir / "doc.pdf"));
    EXPECT_TRUE(session.ExtractText(dir / "doc.txt"));
    return SplitPages(fixture::ReadFile(dir / "doc.txt"));
}

}  // namespace

TEST(TextExtraction, PagesSeparatedByFormFeed)
{
    fixture::TempDir dir;
    fixture::PdfSpec spec;
    spec.pages = 3;
    spec.pageContent = "BT /F1 12 Tf 72 600 Td <43 61 66 E9> Tj ET\n";   // "Café" in the font's encoding
    fixture::PdfFile file = fixture::BuildPdf(spec);
    // The font gets WinAnsi encoding so that E9 is e acute.
    const size_t font = file.bytes.find("/BaseFont /Helvetica");
    // If the font entry were not found, insert would throw instead of leaving the test without its
    // encoding. The inserted text shifts the bytes behind it while the recorded offsets stay as
    // they were, so opening leans on the library's repair.
    file.bytes.insert(font, "/Encoding /WinAnsiEncoding ");

    CPDFMgmtcls session;
    const std::vector<std::string> pages = PagesOfText(file, dir, session);
    ASSERT_EQ(pages.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(pages[i].find("Page " + std::to_string(i + 1)), std::string::npos) << pages[i];
        // C3 A9 is e acute in UTF-8, so the single byte E9 of the page must come out converted.
        EXPECT_NE(pages[i].find("Caf\xC3\xA9"), std::string::npos) << pages[i];
    }
}

TEST(TextExtraction, UnreadablePageKeepsItsPlace)
{
    fixture::TempDir dir;
    fixture::PdfSpec spec;
    spec.pages = 3;
    fixture::PdfFile file = fixture::BuildPdf(spec);
    // Index 1 is the second page. Its text is lost, but its separator must remain, or page 3 would
    // move up.
    fixture::BlankObject(file, file.pages[1]);

    CPDFMgmtcls session;
    const std::vector<std::string> pages = PagesOfText(file, dir, session);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_NE(pages[0].find("Page 1"), std::string::npos);
    EXPECT_EQ(pages[1].find("Page"), std::string::npos);
    EXPECT_NE(pages[2].find("Page 3"), std::string::npos);

    EXPECT_FALSE(session.ExtractText(dir / "no-such-folder" / "doc.txt"));
    // Here an unwritable path gives a positive number, unlike RenderPage, which reports -1.
    EXPECT_GT(session.m_nError, 0);
}
