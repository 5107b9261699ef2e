/*
 * Feeds small and generated files to the scanner and checks what it leaves in the engine. A scan
 * loads the file, walks it line by line and records markers for object headers, "endobj",
 * "trailer" and "%%EOF"; it then pairs them into object spans and notes the root number and the
 * highest object number. The tests read these members after the call returns, when the temporary
 * file may already be gone. The global running flag must be set before a scan, and clearing it
 * part way ends the walk.
 */
#include "engine_standard/CVarkelAdvanceModeRecCls.h"
#include "runstate/RecoveryJob.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using fixture::RunningScope;
using fixture::TempDir;

// Number, offset and length of a found object without its ordinal, comparable as a whole.
struct Span {
    int32_t number;
    uint32_t offset;
    int32_t length;
    bool operator==(const Span&) const = default;
};

// GoogleTest picks this up to print readable values when two lists differ.
std::ostream& operator<<(std::ostream& out, const Span& s)
{
    return out << "{" << s.number << ", " << s.offset << ", " << s.length << "}";
}

// Scans `bytes` from a file of their own with the running flag set.
bool ScanBytes(CVarkelAdvanceModeRecCls& engine, const std::string& bytes)
{
    TempDir dir;
    fixture::WriteFile(dir / "in.pdf", bytes);
    RunningScope running;
    return engine.ScanPdfObjects(dir / "in.pdf");
}

std::vector<Span> Spans(const CVarkelAdvanceModeRecCls& engine)
{
    std::vector<Span> spans;
    for (const auto& [ordinal, span] : engine.m_objectsInFileOrder)
        spans.push_back({span.number, span.offset, span.length});
    return spans;
}

struct ScanCase {
    const char* name;
    std::string bytes;
    // Says nothing about objects found: a file whose sole usable keyword is an "endobj" gives true
    // and no spans.
    bool result;
    std::vector<Span> spans;
    // The digits after /Root in the later trailer; "0" when /Root names no number, empty when
    // there is no trailer or its span has length 0.
    std::string rootText;
    // The trailer's number 999999999 is left out: a file with nothing but a trailer gives 0.
    uint32_t highest;
};

const std::vector<ScanCase>& ScanCases()
{
    // A span runs from its header's line to one byte past "endobj". In "x\n12 0 obj <</A 1>>
    // endobj\n" the header starts at 2 and "endobj" ends before 26, so the length is 26 + 1 - 2 =
    // 25. With CRLF the span takes the CR but not the LF. Of two objects with one number the later
    // is kept; of two trailers the first span stays, while the later one gives the root.
    static const std::vector<ScanCase> cases = {
        {"EmptyFile", "", false, {}, "", 0},
        {"NoKeyword", "%PDF-1.4\nhello\n", false, {}, "", 0},
        {"HeaderAndEndOnOneLine", "x\n12 0 obj <</A 1>> endobj\n", true, {{12, 2, 25}}, "", 12},
        // An object without "endobj" ends where the next header begins.
        {"HeaderWithoutEndEndsAtTheNext", "1 0 obj\n<<>>\n2 0 obj\n<<>>\nendobj\n", true, {{1, 0, 13}, {2, 13, 20}}, "", 2},
        {"LastOfTwoSevensWins", "7 0 obj\n(a)\nendobj\n7 0 obj\n(bb)\nendobj\n", true, {{7, 19, 20}}, "", 7},
        {"EndobjThenHeaderOnOneLine", "5 0 obj\n<<>>\nendobj 13 0 obj\n<<>>\nendobj\n", true, {{5, 0, 13}, {0, 13, 7}}, "", 5},
        {"GenerationOneKept", "3 1 obj\n<<>>\nendobj\n", true, {{3, 0, 20}}, "", 3},
        {"EofInsideAnObjectIsAComment", "3 0 obj\n<<>>\n%%EOF\nendobj\n", true, {{3, 0, 26}}, "", 3},
        {"CommentNamingAnObjectIsNoHeader", "% 3 0 obj\n<<>>\nendobj\n", true, {}, "", 0},
        {"SecondObjectOnLineLost", "1 0 obj <<>> endobj 2 0 obj <<>> endobj\n", true, {{1, 0, 20}}, "", 1},
        {"TrailerWithoutEofDropped", "1 0 obj\n<<>>\nendobj\ntrailer\n<</Root 1 0 R>>\n2 0 obj\n<<>>\nendobj\n", true,
         {{1, 0, 20}, {2, 44, 20}}, "", 2},
        {"LaterTrailerSetsRoot",
         "trailer\n<</Root 4 0 R>>\n%%EOF\n3 0 obj\n<<>>\nendobj\ntrailer\n<</Root 9 0 R>>\n%%EOF\n", true,
         {{999999999, 0, 31}, {3, 30, 20}}, "9", 3},
        {"RootWithoutNumber", "trailer\n<</Root /None>>\n%%EOF\n", true, {{999999999, 0, 30}}, "0", 0},
        // Numbers outside 1..8388607 start no object; the highest in range does.
        {"NegativeNumberIsNoObject", "-2 0 obj\n<<>>\nendobj\n", true, {}, "", 0},
        {"NumberPastTheRangeIsNoObject", "1 0 obj\n<<>>\nendobj\n8388608 0 obj\n<<>>\nendobj\n", true,
         {{1, 0, 20}}, "", 1},
        {"HighestNumberInRange", "8388607 0 obj\n<<>>\nendobj\n", true, {{8388607, 0, 26}}, "", 8388607},
        // The formula reaches one byte past "endobj" and "%%EOF": cut at the end.
        {"EndobjEndsFile", "4 0 obj\n<<>>\nendobj", true, {{4, 0, 19}}, "", 4},
        {"EofEndsFile", "trailer\n<</Root 2 0 R>>\n%%EOF", true, {{999999999, 0, 29}}, "2", 0},
        // "%%EOF" counts from its line start, so the end falls before "trailer".
        {"TrailerAndEofOnOneLine", "xxxxxxxxxx trailer <</Root 3 0 R>> %%EOF\n", true, {{999999999, 11, 0}}, "", 0},
        {"CrLfLines", "1 0 obj\r\n<<>>\r\nendobj\r\n", true, {{1, 0, 22}}, "", 1},
        // Headers numbered 0 that neither begin nor end an object leave no
        // marker behind; the ones that do still count.
        {"ZeroHeadersEndACutAndBeginAnObject", "0 0 obj\n0 0 obj\n5 0 obj\n<<>>\n0 0 obj\n0 0 obj\n0 0 obj 7 endobj\n",
         true, {{5, 16, 13}, {0, 45, 17}}, "", 5},
        {"ZeroHeaderBeforeEofAndEndobj", "0 0 obj\n0 0 obj\n%%EOF\nendobj\n", true, {{0, 8, 21}}, "", 0},
    };
    return cases;
}

class ScanTable : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanTable, SpansRootAndHighestNumber)
{
    const ScanCase& c = GetParam();
    CVarkelAdvanceModeRecCls engine;
    EXPECT_EQ(ScanBytes(engine, c.bytes), c.result);
    EXPECT_EQ(Spans(engine), c.spans);
    EXPECT_EQ(engine.m_rootNumberText, c.rootText);
    EXPECT_EQ(engine.m_highestObjectNumber, c.highest);
}

INSTANTIATE_TEST_SUITE_P(Scanner, ScanTable, ::testing::ValuesIn(ScanCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Scanner, MarkersOfOneLineComeInKeywordOrder)
{
    CVarkelAdvanceModeRecCls engine;
    ASSERT_TRUE(ScanBytes(engine, "ab\n%%EOF endobj 7 0 obj trailer\n"));
    // T, S, E, D; T-S and E-D form no pair, S-E does: T is dropped, then D
    // stays alone at the end.
    ASSERT_EQ(engine.m_markers.size(), 3u);
    // The header takes the offset of its line's start, as "%%EOF" does, and number 0 because the
    // line does not begin with one. "endobj" keeps its own position, 9.
    EXPECT_EQ(engine.m_markers[0].kind(), 'S');
    EXPECT_EQ(engine.m_markers[0].offset(), 3u);
    EXPECT_EQ(engine.m_markers[0].value(), 0);
    EXPECT_EQ(engine.m_markers[1].kind(), 'E');
    EXPECT_EQ(engine.m_markers[1].offset(), 9u);
    EXPECT_EQ(engine.m_markers[2].kind(), 'D');
    EXPECT_EQ(engine.m_markers[2].offset(), 3u);
}

TEST(Scanner, OrdinalsCountKeptMarkers)
{
    CVarkelAdvanceModeRecCls engine;
    // The first "endobj" and the "%%EOF" without a trailer are dropped. Header, end, header, end
    // remain as markers 0 to 3, and an object takes the ordinal of its header: 0 and 2.
    ASSERT_TRUE(ScanBytes(engine, "endobj\n1 0 obj\nendobj\n%%EOF\n2 0 obj\nendobj\n"));
    std::vector<uint32_t> ordinals;
    for (const auto& [ordinal, span] : engine.m_objectsInFileOrder)
        ordinals.push_back(ordinal);
    EXPECT_EQ(ordinals, (std::vector<uint32_t>{0, 2}));
}

TEST(Scanner, ProgressAtPositionsLeaving9999)
{
    struct Case {
        size_t size;
        std::vector<uint64_t> progress;
    };
    // Empty lines move one byte at a time, so every position is visited.
    for (const Case& c : {Case{9998, {}}, Case{10000, {999}}, Case{30000, {333, 666, 999}}}) {
        TempDir dir;
        std::string bytes(c.size, '\n');
        // Without a keyword the scan would return false; replacing seven bytes with seven keeps
        // the size.
        bytes.replace(0, 7, "trailer");
        fixture::WriteFile(dir / "in.pdf", bytes);
        RunningScope running;
        fixture::RecordingNotify notify;
        CVarkelAdvanceModeRecCls engine;
        engine.m_pNotifyWnd = &notify;
        EXPECT_TRUE(engine.ScanPdfObjects(dir / "in.pdf"));
        EXPECT_EQ(notify.Progress(), c.progress) << c.size;
    }
}

TEST(Scanner, LongLinesReportOnlyWhenTheyEndOnTheMark)
{
    TempDir dir;
    // The first line ends at 9999 and reports 9999 * 1000 / 20007 = 499. Position 19999 falls
    // inside the second line, on the "t" of "trailer", so it is stepped over.
    fixture::WriteFile(dir / "in.pdf", std::string(9999, 'a') + "\n" + std::string(9999, 'b') + "trailer\n");
    RunningScope running;
    fixture::RecordingNotify notify;
    CVarkelAdvanceModeRecCls engine;
    engine.m_pNotifyWnd = &notify;
    EXPECT_TRUE(engine.ScanPdfObjects(dir / "in.pdf"));
    EXPECT_EQ(notify.Progress(), (std::vector<uint64_t>{499}));
}

TEST(Scanner, StopMidFileEndsTheWalkAndThePairing)
{
    fixture::PdfSpec spec;
    spec.pages = 150;
    const fixture::PdfFile pdf = fixture::BuildPdf(spec);
    // The first mark is at 9999, so in a file this long a stop there leaves most of it unread.
    ASSERT_GT(pdf.bytes.size(), 30000u);
    TempDir dir;
    fixture::WriteFile(dir / "in.pdf", pdf.bytes);
    RunningScope running;
    fixture::RecordingNotify notify;
    notify.onProgress = [](uint64_t) { ProcessRunningFlag().store(0); };
    CVarkelAdvanceModeRecCls engine;
    engine.m_pNotifyWnd = &notify;
    // A stop is not a failure: the caller checks the flag itself.
    EXPECT_TRUE(engine.ScanPdfObjects(dir / "in.pdf"));
    EXPECT_EQ(notify.Progress().size(), 1u);
    // The position stays where the message was sent; the walk goes no further.
    EXPECT_EQ(engine.m_scanPosition % 10000, 9999u);
    EXPECT_LT(engine.m_scanPosition, pdf.bytes.size());
    ASSERT_FALSE(engine.m_markers.empty());
    for (const MarkerRecord& marker : engine.m_markers)
        EXPECT_LT(marker.offset(), engine.m_scanPosition);
    // The pairing reads the flag before its first step.
    EXPECT_TRUE(engine.m_objectsInFileOrder.empty());
    EXPECT_FALSE(engine.m_inputFile.IsOpen());
}

TEST(Scanner, ClearFlagOnEntryTouchesNothing)
{
    TempDir dir;
    fixture::WriteFile(dir / "in.pdf", "1 0 obj\nendobj\n");
    // With the flag clear from the start the scan returns false, unlike a stop part way, and the
    // file is not loaded.
    RunningScope stopped(0);
    CVarkelAdvanceModeRecCls engine;
    EXPECT_FALSE(engine.ScanPdfObjects(dir / "in.pdf"));
    EXPECT_TRUE(engine.m_fileBuffer.empty());
    EXPECT_TRUE(engine.m_markers.empty());
}

TEST(Scanner, UnreadableSourcesFail)
{
    TempDir dir;
    RunningScope running;
    // The second path is a directory, which exists but cannot be read as a file.
    for (const auto& path : {dir / "missing.pdf", dir.path()}) {
        CVarkelAdvanceModeRecCls engine;
        EXPECT_FALSE(engine.ScanPdfObjects(path)) << path;
        EXPECT_TRUE(engine.m_objectsInFileOrder.empty());
    }
}

TEST(Scanner, SourceOf4GiBIsRefusedUnread)
{
    TempDir dir;
    const auto path = dir / "huge.pdf";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // Sets the length without writing data, so the file takes hardly any disk space. 1 << 32 is
    // one more than the largest value a 32-bit span offset can hold.
    const bool sized = ::ftruncate(fd, off_t{1} << 32) == 0;
    ::close(fd);
    if (!sized)
        GTEST_SKIP() << "no sparse 4 GiB file here";
    RunningScope running;
    CVarkelAdvanceModeRecCls engine;
    EXPECT_FALSE(engine.ScanPdfObjects(path));
    EXPECT_TRUE(engine.m_fileBuffer.empty());
    EXPECT_FALSE(engine.m_inputFile.IsOpen());
}

TEST(Scanner, GeneratedFileYieldsEveryObjectAndTheTrailer)
{
    for (const std::string eol : {"\n", "\r\n"}) {
        fixture::PdfSpec spec;
        spec.pages = 3;
        spec.images = {fixture::ImageSpec{}, fixture::ImageSpec{}};
        spec.eol = eol;
        const fixture::PdfFile pdf = fixture::BuildPdf(spec);
        TempDir dir;
        fixture::WriteFile(dir / "in.pdf", pdf.bytes);
        RunningScope running;
        CVarkelAdvanceModeRecCls engine;
        ASSERT_TRUE(engine.ScanPdfObjects(dir / "in.pdf"));
        EXPECT_EQ(engine.m_highestObjectNumber, static_cast<uint32_t>(pdf.highestNumber));
        EXPECT_EQ(engine.m_rootNumberText, std::to_string(pdf.catalog));
        // Every number from 1 to the highest has a span, and the trailer adds one more.
        ASSERT_EQ(engine.m_objectsInFileOrder.size(), static_cast<size_t>(pdf.highestNumber) + 1);
        for (const auto& [ordinal, span] : engine.m_objectsInFileOrder) {
            if (span.number == CVarkelAdvanceModeRecCls::kTrailerNumber) {
                EXPECT_EQ(span.offset, pdf.trailerOffset);
                EXPECT_EQ(span.offset + span.length, pdf.bytes.size());
                continue;
            }
            const auto [begin, end] = pdf.ObjectRange(span.number);
            EXPECT_EQ(span.offset, begin);
            // One byte of the line ending belongs to the span: the LF, or with CRLF just the CR.
            EXPECT_EQ(span.offset + span.length, end + 1);
        }
        EXPECT_FALSE(engine.m_inputFile.IsOpen());
    }
}

}  // namespace
