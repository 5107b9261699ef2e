// Streams that damage broke while their data survived: lengths that miss
// "endstream", a transfer as text that turned every LF into CR LF, and
// compressed data with a block written over. Both modes write them whole, a
// strict reader accepts the output, and pages render as the source's did
// wherever the data is whole again.
#include "pdf/streams/FlateData.h"
#include "pdf/streams/StreamMending.h"
#include "tests/fixtures/Oracles.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/RepairModes.h"
#include "tests/fixtures/TestSupport.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using fixture::PdfFile;

std::string JpegBytes(int size)
{
    QImage image(size, size, QImage::Format_RGB32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.setPixelColor(x, y, QColor(x * 255 / size, y * 255 / size, (x * y) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG", 90))
        throw std::runtime_error("cannot make JPEG bytes");
    return bytes.toStdString();
}

// A font program: binary bytes with LFs and CR LFs among them.
std::string FontProgram()
{
    std::string bytes;
    for (int i = 0; i < 600; ++i)
        bytes += static_cast<char>((i * 37 + i / 7) & 0xFF);
    return bytes + "\r\n\n\x0a\x0d";
}

// Compressed data holding exactly one LF, whose /Length counts the line
// end before "endstream" too: sent as text, that length still lands on
// "endstream", and only the inflation tells the damage.
std::string StreamCountingItsLineEnd()
{
    for (int seed = 0;; ++seed) {
        std::string text;
        for (int i = 0; i < 30; ++i)
            text += std::to_string(seed * 7 + i * 13) + " 0 m\n";
        const std::string data = pdf::Deflate(text);
        if (std::count(data.begin(), data.end(), '\n') == 1)
            return "<< /Filter /FlateDecode /Length " + std::to_string(data.size() + 1) + " >>\nstream\n" + data +
                   "\nendstream";
    }
}

// Two pages of text over an uncompressed grey image, a DCT image and a
// compressed colour image, a font program, a stream whose length counts its
// line end, and one spare object for a length. `configure` adjusts the PdfSpec
// before the build.
PdfFile Document(const std::function<void(fixture::PdfSpec&)>& configure, const std::string& lengthObject = "0")
{
    fixture::PdfSpec spec;
    spec.pages = 2;
    fixture::ImageSpec jpeg;
    jpeg.kind = fixture::ImageKind::Raw;
    jpeg.width = jpeg.height = 32;
    jpeg.rawDictionary = "/Width 32 /Height 32 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode";
    jpeg.rawData = JpegBytes(32);
    spec.images = {fixture::Image(fixture::ImageKind::Gray, 64, 64), jpeg,
                   fixture::Image(fixture::ImageKind::Rgb, 40, 40, true)};
    for (int line = 0; line < 40; ++line)
        spec.pageContent += "0 0 1 rg " + std::to_string(10 + line * 14) + " 20 10 " + std::to_string(100 + line * 9) +
                            " re f\n";
    const std::string font = FontProgram();
    spec.extraObjects = {lengthObject,
                         "<< /Length1 " + std::to_string(font.size()) + " /Length " + std::to_string(font.size()) +
                             " >>\nstream\n" + font + "\nendstream",
                         StreamCountingItsLineEnd()};
    configure(spec);
    return fixture::BuildPdf(spec);
}

// The data of every stream the document holds, from its own bytes.
std::vector<std::string> StreamData(const PdfFile& file)
{
    std::vector<int> streams(file.images);
    streams.push_back(file.extras[1]);
    streams.push_back(file.extras[2]);
    for (const int page : file.pages)
        streams.push_back(page + 1);   // each page's content follows it
    std::vector<std::string> data;
    for (const int number : streams) {
        const auto [begin, end] = file.DataRange(number);
        data.push_back(file.bytes.substr(begin, end - begin));
    }
    return data;
}

int StreamsHolding(const PdfFile& file, char byte)
{
    int count = 0;
    for (const std::string& data : StreamData(file))
        count += data.find(byte) != std::string::npos ? 1 : 0;
    return count;
}

int64_t RepairCountingMends(const std::string& mode, const std::filesystem::path& source,
                            const std::filesystem::path& output)
{
    if (mode == "standard") {
        CVarkelAdvanceModeRecCls engine;
        if (!engine.ScanPdfObjects(source) || !engine.WriteRepairedPdf(output, source))
            return -1;
        return engine.m_facts.streamsMended;
    }
    CAdvancedRebuildCls engine;
    return engine.Run(source, output) == 1 ? engine.m_facts.streamsMended : -1;
}

struct Damage {
    const char* name;
    std::function<void(fixture::PdfSpec&)> configure;
    std::function<std::string(PdfFile&)> damage;   // the damaged bytes from the intact file
    std::function<int(const PdfFile&)> mended;   // streams the repair mends
    bool dataWhole;                              // the source's stream data comes back unchanged
    // The spare object's value from the first page's content length.
    std::function<std::string(size_t)> lengthObject = [](size_t) { return "0"; };
};

void Nothing(fixture::PdfSpec&) {}

std::string ContentLength(PdfFile& file, int delta)
{
    const auto [begin, end] = file.DataRange(file.pages[0] + 1);
    fixture::SetLength(file, file.pages[0] + 1, std::to_string(static_cast<long>(end - begin) + delta));
    return file.bytes;
}

std::string IndirectLength(PdfFile& file)
{
    fixture::SetLength(file, file.pages[0] + 1, std::to_string(file.extras[0]) + " 0 R");
    return file.bytes;
}

const Damage kDamages[] = {
    {"direct length too long", Nothing, [](PdfFile& f) { return ContentLength(f, 9); },
     [](const PdfFile&) { return 1; }, true},
    {"direct length too short", Nothing, [](PdfFile& f) { return ContentLength(f, -9); },
     [](const PdfFile&) { return 1; }, true},
    {"indirect length too long", Nothing, IndirectLength, [](const PdfFile&) { return 1; }, true,
     [](size_t length) { return std::to_string(length + 9); }},
    {"indirect length too short", Nothing, IndirectLength, [](const PdfFile&) { return 1; }, true,
     [](size_t length) { return std::to_string(length - 9); }},
    {"indirect length that matches", Nothing, IndirectLength, [](const PdfFile&) { return 0; }, true,
     [](size_t length) { return std::to_string(length); }},
    {"sent as text", [](fixture::PdfSpec& s) { s.flateContent = true; },
     [](PdfFile& f) { return fixture::ToCrlf(f.bytes); },
     [](const PdfFile& f) { return StreamsHolding(f, '\n'); }, true},
    // A file written with CR LF line ends and then sent as text: "stream"
    // is followed by CR CR LF, and every stream is mended.
    {"CR LF file sent as text",
     [](fixture::PdfSpec& s) {
         s.flateContent = true;
         s.eol = "\r\n";
     },
     [](PdfFile& f) { return fixture::ToCrlf(f.bytes); },
     [](const PdfFile& f) { return static_cast<int>(StreamData(f).size()); }, true},
    // The data runs to the line end before "endobj", blanks and all.
    {"endstream lost before endobj", Nothing,
     [](PdfFile& f) {
         ContentLength(f, 9);
         const auto [begin, end] = f.ObjectRange(f.pages[0] + 1);
         const size_t keyword = f.bytes.rfind("endstream", end);
         if (keyword == std::string::npos || keyword < begin)
             throw std::runtime_error("fixture: no endstream");
         fixture::BlankRange(f.bytes, keyword, keyword + 9);
         return f.bytes;
     },
     [](const PdfFile&) { return 1; }, true},
    {"zeroed block in compressed content", [](fixture::PdfSpec& s) { s.flateContent = true; },
     [](PdfFile& f) {
         const auto [begin, end] = f.DataRange(f.pages[0] + 1);
         fixture::ZeroRange(f.bytes, begin + (end - begin) / 2, begin + (end - begin) / 2 + 24);
         return f.bytes;
     },
     [](const PdfFile&) { return 1; }, false},
};

}  // namespace

TEST(StreamMending, DamagedStreamsComeBackWholeInBothModes)
{
    fixture::TempDir dir;
    fixture::RunningScope running;
    for (const Damage& d : kDamages) {
        // The content length is known once the document is built; the
        // length object that names it is built with it.
        const PdfFile probe = Document(d.configure);
        const auto [dataBegin, dataEnd] = probe.DataRange(probe.pages[0] + 1);
        PdfFile intact = Document(d.configure, d.lengthObject(dataEnd - dataBegin));
        const std::vector<std::string> data = StreamData(intact);
        const std::string original = intact.bytes;
        PdfFile damaged = intact;
        const std::string bytes = d.damage(damaged);
        ASSERT_NE(bytes, original) << d.name;
        const int expectedMends = d.mended(intact);

        const auto intactPath = dir / (std::string(d.name) + "-intact.pdf");
        const auto source = dir / (std::string(d.name) + ".pdf");
        fixture::WriteFile(intactPath, original);
        fixture::WriteFile(source, bytes);
        const auto expectedPages = fixture::RenderGreyPages(intactPath, dir / (std::string(d.name) + "-intact"));
        for (const char* mode : {"standard", "advanced"}) {
            SCOPED_TRACE(std::string(d.name) + " / " + mode);
            const auto output = dir / (std::string(d.name) + "-" + mode + "-out.pdf");
            EXPECT_EQ(RepairCountingMends(mode, source, output), expectedMends);
            if (auto check = fixture::QpdfCheck(output)) {
                EXPECT_TRUE(fixture::QpdfCheckClean(*check)) << check->output;
            }
            const std::string written = fixture::ReadFile(output);
            if (d.dataWhole) {
                // A length that counted the line end before "endstream" may
                // lose it: the data is whole without it.
                for (size_t i = 0; i < data.size(); ++i) {
                    const std::string whole = data[i].ends_with('\n') ? data[i].substr(0, data[i].size() - 1) : data[i];
                    EXPECT_NE(written.find(whole), std::string::npos) << "stream " << i << " is not whole";
                }
                if (expectedPages.empty())
                    continue;   // no renderer installed
                const auto pages = fixture::RenderGreyPages(output, dir / (std::string(d.name) + "-" + mode));
                ASSERT_EQ(pages.size(), expectedPages.size());
                for (size_t i = 0; i < pages.size(); ++i)
                    EXPECT_TRUE(pages[i] == expectedPages[i]) << "page " << i + 1 << " renders otherwise";
            } else if (fixture::ToolInstalled("qpdf")) {
                // What inflated before the damage is what the page shows.
                const std::string content = std::to_string(intact.pages[0] + 1);
                const auto shown = fixture::RunTool(
                    {"qpdf", "--show-object=" + content, "--filtered-stream-data", output.string()});
                EXPECT_EQ(shown.exitCode, 0) << shown.output;
                EXPECT_EQ(shown.output.substr(0, 40), std::string("BT /F1 36 Tf 72 700 Td (Page 1) Tj ET\nq "));
            }
        }
    }
}

// The signal that a file was sent as text is read from its line ends
// outside stream data only.
TEST(StreamMending, TextTransferIsReadFromLineEndsOutsideStreamData)
{
    const std::string lf = "1 0 obj\n<< /Length 3 >>\nstream\na\nb\nendstream\nendobj\ntrailer\n<< >>\n";
    std::string crlfWithLoneLf = fixture::ToCrlf(lf);
    crlfWithLoneLf.insert(crlfWithLoneLf.find("trailer"), "%\n");
    std::string crlfDataWithLf = fixture::ToCrlf(lf);
    crlfDataWithLf.replace(crlfDataWithLf.find("a\r\nb"), 4, "a\nb");
    const struct {
        const char* name;
        std::string bytes;
        bool textMode;
    } cases[] = {
        {"LF file", lf, false},
        {"sent as text", fixture::ToCrlf(lf), true},
        {"a lone LF outside the data", crlfWithLoneLf, false},
        {"a lone LF inside the data", crlfDataWithLf, true},
        {"CR line ends", "1 0 obj\r<< >>\rendobj\r", false},
        {"CR line ends, the binary comment's CR LF", "%PDF-1.4\r%\xE2\xE3\xCF\r\n1 0 obj\r<< >>\rendobj\r", false},
        // The transfer keeps lone CRs and turns the writer's CR LFs into CR CR LF.
        {"CR line ends sent as text", "1 0 obj\r<< >>\rendobj\r\r\n%%EOF\r", true},
    };
    fixture::RunningScope running;
    for (const auto& c : cases)
        EXPECT_EQ(pdf::ReadSourceFacts(c.bytes).textModeTransfer, c.textMode) << c.name;
}

// An encrypted source's stream data is ciphertext: its inflation says
// nothing, so it is never recompressed; a text transfer is undone only where
// the length then matches exactly, else the length is made true.
TEST(StreamMending, EncryptedSourcesAreNeverInflated)
{
    const std::string sentAsText = "1 0 obj\r\n<< /Length 3 >>\r\nstream\r\na\r\nb\r\nendstream\r\nendobj\r\n";
    const std::string sentAsTextLonger = "1 0 obj\r\n<< /Length 3 >>\r\nstream\r\na\r\nbc\r\nendstream\r\nendobj\r\n";
    std::string content;
    for (int i = 0; i < 200; ++i)
        content += "0 0 1 rg " + std::to_string(i) + " 20 10 10 re f\n";
    std::string zeroed = pdf::Deflate(content);
    fixture::ZeroRange(zeroed, zeroed.size() / 2, zeroed.size() / 2 + 16);
    const std::string compressed = "2 0 obj\n<< /Filter /FlateDecode /Length " + std::to_string(zeroed.size()) +
                                   " >>\nstream\n" + zeroed + "\nendstream\nendobj\n";
    const struct {
        const char* name;
        const std::string& object;
        bool encrypted;
        std::optional<std::string> expected;   // nullopt: whole as it stands
    } cases[] = {
        {"sent as text", sentAsText, false, "1 0 obj\r\n<< /Length 3 >>\r\nstream\r\na\nb\r\nendstream\r\nendobj\r\n"},
        {"sent as text, encrypted", sentAsText, true,
         "1 0 obj\r\n<< /Length 3 >>\r\nstream\r\na\nb\r\nendstream\r\nendobj\r\n"},
        {"sent as text, encrypted, no length matches", sentAsTextLonger, true,
         "1 0 obj\r\n<< /Length 5 >>\r\nstream\r\na\r\nbc\r\nendstream\r\nendobj\r\n"},
        {"zeroed, encrypted", compressed, true, std::nullopt},
    };
    fixture::RunningScope running;
    for (const auto& c : cases) {
        pdf::StreamMending mending(c.object, pdf::SourceFacts{true, c.encrypted});
        EXPECT_EQ(mending.Mended(c.object), c.expected) << c.name;
    }
    // The same compressed data in a source that is not encrypted comes back
    // as the part that inflates, which now ends properly.
    pdf::StreamMending mending(compressed, pdf::SourceFacts{false, false});
    const auto mended = mending.Mended(compressed);
    ASSERT_TRUE(mended.has_value());
    const size_t data = mended->find("stream\n") + 7;
    bool complete = false;
    const std::string part = pdf::Inflate(mended->substr(data, mended->rfind("\nendstream") - data), 1 << 20, complete);
    EXPECT_TRUE(complete);
    EXPECT_FALSE(part.empty());
    EXPECT_EQ(content.substr(0, std::min<size_t>(part.size(), 100)), part.substr(0, 100));
}

// Compressed data whose length lands is inflated to prove it whole for the
// first megabytes of a source; beyond them, only where a zeroed block says
// it may be damaged. Written over with other bytes there, it is kept as it
// stands, as a reader that inflates what it can shows it.
TEST(StreamMending, LargeSourcesInflateOnlyStreamsThatShowDamage)
{
    std::string noise(9 << 20, '\0');
    uint32_t state = 12345;
    for (char& c : noise) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    std::string content;
    for (int i = 0; i < 200; ++i)
        content += "0 0 1 rg " + std::to_string(i) + " 20 10 10 re f\n";
    const std::string whole = pdf::Deflate(content);
    std::string zeroed = whole;
    fixture::ZeroRange(zeroed, zeroed.size() / 2, zeroed.size() / 2 + 24);
    std::string overwritten = whole;
    for (size_t i = overwritten.size() / 2; i < overwritten.size() / 2 + 24; ++i)
        overwritten[i] = static_cast<char>(0x5a ^ i);
    const auto object = [](int number, const std::string& data) {
        return std::to_string(number) + " 0 obj\n<< /Filter /FlateDecode /Length " + std::to_string(data.size()) +
               " >>\nstream\n" + data + "\nendstream\nendobj\n";
    };
    const std::vector<std::string> objects = {object(1, overwritten), object(2, pdf::Deflate(noise)),
                                              object(3, zeroed), object(4, overwritten)};
    std::string source;
    for (const std::string& text : objects)
        source += text;
    fixture::RunningScope running;
    pdf::StreamMending mending(source, pdf::SourceFacts{});
    std::vector<bool> mended;
    size_t at = 0;
    for (const std::string& text : objects) {
        mended.push_back(mending.Mended(std::string_view(source).substr(at, text.size())).has_value());
        at += text.size();
    }
    EXPECT_EQ(mended, (std::vector<bool>{true, false, true, false}));
}
