// Objects in the forms real files give them, which every reader reads
// whole: generations other than 0, "%%EOF" inside an object, an object
// without "endobj", a number defined twice, objects of an uncompressed
// object stream introduced by comment lines, and a CR file whose binary
// comment alone ends in CR LF. Both modes give back every page the source
// shows, drawn as the source draws it, and a strict reader accepts the output.
#include "pdf/streams/FlateData.h"
#include "tests/fixtures/Oracles.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/RepairChecks.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using fixture::PdfFile;
using fixture::PdfSpec;

void ReplaceAll(std::string& bytes, const std::string& from, const std::string& to)
{
    for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()))
        bytes.replace(at, from.size(), to);
}

void ReplaceOnce(std::string& bytes, const std::string& from, const std::string& to)
{
    const size_t at = bytes.find(from);
    if (at == std::string::npos)
        throw std::runtime_error("fixture: no " + from);
    bytes.replace(at, from.size(), to);
}

// The text of object n as the file holds it, header through "endobj".
std::string ObjectText(const PdfFile& file, int n)
{
    const auto [begin, end] = file.ObjectRange(n);
    return file.bytes.substr(begin, end - begin);
}

// How much `data` inflates to before it ends or breaks, and how it ends.
std::pair<uint64_t, pdf::InflateEnd> Inflated(std::string_view data)
{
    uint64_t produced = 0;
    const pdf::InflateEnd end =
        pdf::InflateInto(data, 1 << 20, [&produced](std::string_view piece) { produced += piece.size(); });
    return {produced, end};
}

// Page content whose compressed data holds a CR LF and, with its checksum
// damaged, inflates whole but breaks; with that CR LF read as LF it
// inflates further before it breaks (the reading that must not win).
std::string ContentThatInflatesFurtherAsLf(const std::string& before, std::string& compressed)
{
    std::mt19937 random(27);
    for (int attempt = 0; attempt < 200000; ++attempt) {
        std::string content = before;
        for (uint32_t i = 0, lines = 1 + random() % 30; i < lines; ++i)
            content += "0 0 1 rg " + std::to_string(random() % 500) + " " + std::to_string(random() % 700) + " " +
                       std::to_string(1 + random() % 99) + " 60 re f\n";
        std::string data = pdf::Deflate(content);
        const size_t crlf = data.find("\r\n");
        if (crlf == std::string::npos)
            continue;
        data.back() = static_cast<char>(data.back() ^ 0x5A);
        const auto whole = Inflated(data);
        const auto variant = Inflated(data.substr(0, crlf) + data.substr(crlf + 1));
        if (whole.second == pdf::InflateEnd::Broken && variant.second == pdf::InflateEnd::Broken &&
            variant.first > whole.first) {
            compressed = data;
            return content.substr(before.size());
        }
    }
    throw std::runtime_error("fixture: no content whose compressed data fits");
}

// CR line ends but for the binary comment's CR LF, and that content on the
// first page.
std::string CrFileWithOneCrLfLine()
{
    PdfSpec spec;
    spec.pages = 2;
    spec.eol = "\r";
    spec.flateContent = true;
    std::string compressed;
    spec.pageContentAt[0] = ContentThatInflatesFurtherAsLf("BT /F1 36 Tf 72 700 Td (Page 1) Tj ET\n", compressed);
    PdfFile file = fixture::BuildPdf(spec);
    const auto [begin, end] = file.DataRange(file.pages[0] + 1);
    if (file.bytes.substr(begin, end - begin).substr(0, compressed.size() - 1) != compressed.substr(0, compressed.size() - 1))
        throw std::runtime_error("fixture: the content is not compressed as expected");
    file.bytes.replace(begin, compressed.size(), compressed);
    // Same length: the table's offsets hold.
    ReplaceOnce(file.bytes, "%\xE2\xE3\xCF\xD3\r", "%\xE2\xE3\xCF\r\n");
    return file.bytes;
}

// Two pages, each with its content stream (objects 5 and 7) and the font 3.
PdfSpec TwoPages()
{
    PdfSpec spec;
    spec.pages = 2;
    return spec;
}

// The table entry of object n, 20 bytes after the subsection header.
size_t EntryAt(const PdfFile& file, int n)
{
    const size_t section = file.bytes.find('\n', file.bytes.find('\n', file.xrefOffset) + 1) + 1;
    return section + 20 * static_cast<size_t>(n);
}

// Objects given one-digit generations, named so by their references and
// the table: bytes keep their offsets.
std::string WithGenerations(PdfFile file, std::initializer_list<std::pair<int, char>> generations)
{
    for (const auto& [number, generation] : generations) {
        const std::string n = std::to_string(number);
        file.bytes[file.offsets.at(number) + n.size() + 1] = generation;
        ReplaceAll(file.bytes, " " + n + " 0 R", " " + n + " " + generation + " R");
        file.bytes[EntryAt(file, number) + 15] = generation;
    }
    return file.bytes;
}

// The font as "3 2 obj" and page 2's content as "7 1 obj".
std::string GenerationsOtherThanZero()
{
    return WithGenerations(fixture::BuildPdf(TwoPages()), {{3, '2'}, {7, '1'}});
}

// The page tree's root as "2 2 obj": a catalog written anew names it so.
std::string RootNodeUnderGenerationTwo()
{
    const PdfFile file = fixture::BuildPdf(TwoPages());
    return WithGenerations(file, {{file.nodes.front(), '2'}});
}

// An update that gives page 1 new content as "5 1 obj" (a square), the
// older "5 0 obj" left where it was.
std::string OlderRevisionUnderGenerationZero()
{
    const PdfFile file = fixture::BuildPdf(TwoPages());
    std::string bytes = file.bytes;
    const std::string content = "0 0 1 rg 100 100 300 300 re f\n";
    const size_t contentAt = bytes.size();
    bytes += "5 1 obj\n<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
             "\nendstream\nendobj\n";
    std::string page = ObjectText(file, 4);
    ReplaceOnce(page, "/Contents 5 0 R", "/Contents 5 1 R");
    const size_t pageAt = bytes.size();
    bytes += page + "\n";
    const size_t table = bytes.size();
    char entries[64];
    std::snprintf(entries, sizeof entries, "4 2\n%010zu 00000 n \n%010zu 00001 n \n", pageAt, contentAt);
    bytes += "xref\n" + std::string(entries) + "trailer\n<< /Size 8 /Root 1 0 R /Prev " +
             std::to_string(file.xrefOffset) + " >>\nstartxref\n" + std::to_string(table) + "\n%%EOF\n";
    return bytes;
}

// The font's object holds a "%%EOF" line before its "endobj", as an
// incremental writer leaves it; the table still names every object.
std::string EndOfFileMarkerInsideAnObject()
{
    PdfSpec spec = TwoPages();
    spec.extraObjects = {"<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>\n%%EOF"};
    PdfFile file = fixture::BuildPdf(spec);
    ReplaceAll(file.bytes, "/F1 3 0 R", "/F1 8 0 R");
    return file.bytes;
}

// Each page's /Contents names an array object; the first lost its
// "endobj" and is followed at once by the second's header.
std::string ObjectWithoutEndobj()
{
    PdfSpec spec = TwoPages();
    spec.extraObjects = {"[5 0 R]", "[7 0 R]"};
    PdfFile file = fixture::BuildPdf(spec);
    ReplaceOnce(file.bytes, "/Contents 5 0 R", "/Contents 8 0 R");
    ReplaceOnce(file.bytes, "/Contents 7 0 R", "/Contents 9 0 R");
    const auto [begin, end] = file.ObjectRange(8);
    fixture::BlankRange(file.bytes, end - 6, end);
    return file.bytes;
}

// Page 1's content defined again after the last object as an empty
// dictionary that the table never names.
std::string DecoyDefinitionTheTableDoesNotName()
{
    const PdfFile file = fixture::BuildPdf(TwoPages());
    const std::string decoy = "5 0 obj\n<< >>\nendobj\n";
    std::string bytes = file.bytes;
    bytes.insert(file.xrefOffset, decoy);
    ReplaceOnce(bytes, "startxref\n" + std::to_string(file.xrefOffset) + "\n",
                "startxref\n" + std::to_string(file.xrefOffset + decoy.size()) + "\n");
    return bytes;
}

// Page 1's content defined again as an empty dictionary after the
// cross-reference stream, which names the first definition.
std::string DecoyAfterACrossReferenceStream()
{
    PdfSpec spec = TwoPages();
    spec.objectStreams = true;
    const PdfFile file = fixture::BuildPdf(spec);
    std::string bytes = file.bytes;
    bytes.insert(file.startxrefOffset, std::to_string(file.pages[0] + 1) + " 0 obj\n<< >>\nendobj\n");
    return bytes;
}

// The plain objects in an uncompressed object stream, each introduced by a
// "% N 0 obj" comment line.
std::string CommentedObjectStream()
{
    PdfSpec spec = TwoPages();
    spec.objectStreams = true;
    spec.plainObjectStream = true;
    spec.commentedObjectStream = true;
    return fixture::BuildPdf(spec).bytes;
}

// Page 2's content and the font begin their lines after blanks; the
// bytes after them give up as much room, so the table's offsets hold.
std::string HeadersAfterBlanks()
{
    PdfFile file = fixture::BuildPdf(TwoPages());
    for (const int number : {3, 7}) {
        const std::string header = std::to_string(number) + " 0 obj\n<< ";
        const size_t at = file.offsets.at(number);
        if (file.bytes.compare(at, header.size(), header) != 0)
            throw std::runtime_error("fixture: no " + header);
        file.bytes.replace(at, header.size(), " \t" + header.substr(0, header.size() - 4) + "<<");
    }
    return file.bytes;
}

struct WildCase {
    const char* name;
    std::function<std::string()> source;
};

const WildCase kCases[] = {
    {"CR file with one CR LF line", CrFileWithOneCrLfLine},
    {"generations other than 0", GenerationsOtherThanZero},
    {"the page tree's root under generation 2", RootNodeUnderGenerationTwo},
    {"an older revision under generation 0", OlderRevisionUnderGenerationZero},
    {"%%EOF inside an object", EndOfFileMarkerInsideAnObject},
    {"an object without endobj", ObjectWithoutEndobj},
    {"a decoy definition the table does not name", DecoyDefinitionTheTableDoesNotName},
    {"a decoy definition the cross-reference stream does not name", DecoyAfterACrossReferenceStream},
    {"objects after comment lines in an object stream", CommentedObjectStream},
    {"object headers after blanks on their line", HeadersAfterBlanks},
};

TEST(WildObjectForms, EveryPageComesBackAsTheSourceDrawsIt)
{
    if (!fixture::ToolInstalled("pdftoppm"))
        GTEST_SKIP() << "pdftoppm is not installed";
    fixture::RunningScope running;
    for (const WildCase& c : kCases) {
        SCOPED_TRACE(c.name);
        fixture::TempDir dir;
        const auto source = dir / "source.pdf";
        fixture::WriteFile(source, c.source());
        const std::vector<std::string> shown = fixture::RenderGreyPages(source, dir / "source");
        ASSERT_FALSE(shown.empty()) << "the source itself draws no page";
        for (const auto& [mode, repair] : fixture::kRepairModes) {
            SCOPED_TRACE(mode);
            const std::vector<std::string> pages = fixture::RepairedCleanAndRendered(mode, repair, source, dir.path(), "out");
            ASSERT_EQ(pages.size(), shown.size());
            for (size_t i = 0; i < pages.size(); ++i)
                EXPECT_TRUE(pages[i] == shown[i]) << "page " << i + 1 << " is drawn otherwise";
        }
    }
}

}  // namespace
