// Stream data whose /Length lands on "endstream" is data: a PDF attached to
// another as a file gives neither engine pages, objects or a trailer.
#include "pdf/streams/FlateData.h"
#include "pdf/streams/InflationRecords.h"
#include "pdf/streams/ObjectStreams.h"
#include "pdf/streams/StreamBodies.h"
#include "tests/fixtures/Oracles.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/RepairModes.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

// "1 0 obj" with the given dictionary entries and the data "0123456789",
// then what follows the object.
std::string StreamObject(const std::string& entries, const std::string& lineEnd, const std::string& after)
{
    return "1 0 obj\n<< " + entries + " >>\nstream" + lineEnd + "0123456789\nendstream\nendobj\n" + after;
}

}  // namespace

TEST(StreamData, LengthThatLandsOnEndstreamMeasuresTheData)
{
    struct Case {
        const char* name;
        std::string file;
        bool measured;
        bool lengthObjectNoted = false;   // the walk met "7 0 obj" before the stream
    };
    const Case cases[] = {
        {"direct", StreamObject("/Length 10", "\n", ""), true},
        {"after CR LF", StreamObject("/Length 10", "\r\n", ""), true},
        {"after CR CR LF", StreamObject("/Length 10", "\r\r\n", ""), true},
        {"indirect, defined after", StreamObject("/Length 7 0 R", "\n", "7 0 obj\n10\nendobj\n"), true},
        {"indirect, defined before", "7 0 obj\n10\nendobj\n" + StreamObject("/Length 7 0 R", "\n", ""), true, true},
        {"indirect, a longer number ahead", StreamObject("/Length 7 0 R", "\n", "17 0 obj\n10\nendobj\n"), false},
        {"indirect, not a number", StreamObject("/Length 7 0 R", "\n", "7 0 obj\n(10)\nendobj\n"), false},
        {"indirect, nowhere", StreamObject("/Length 7 0 R", "\n", ""), false},
        {"too short", StreamObject("/Length 4", "\n", ""), false},
        {"too long", StreamObject("/Length 12", "\n", ""), false},
        {"past the end", StreamObject("/Length 999999", "\n", ""), false},
        {"missing", StreamObject("/Filter /FlateDecode", "\n", ""), false},
        {"negative", StreamObject("/Length -10", "\n", ""), false},
    };
    for (const Case& c : cases) {
        fixture::RunningScope running;
        pdf::StreamBodies bodies(c.file);
        if (c.lengthObjectNoted)
            bodies.NoteHeader(7, c.file.find("7 0 obj"));
        const size_t object = c.file.find("1 0 obj");
        const auto end = bodies.MeasuredDataEnd(object, c.file.find("stream", object) + 6);
        const auto expected = c.measured ? std::optional<uint64_t>(c.file.find("0123456789") + 10) : std::nullopt;
        EXPECT_EQ(end, expected) << c.name;
    }
}

// Every stream of a file names its length object, which follows it: the
// searches for them all fit in what the searches may read.
TEST(StreamData, EveryIndirectLengthOfAFileIsFound)
{
    std::string file;
    for (int i = 0; i < 20; ++i) {
        const std::string data(1000 + i, 'x');
        file += std::to_string(2 * i + 1) + " 0 obj\n<< /Length " + std::to_string(2 * i + 2) + " 0 R >>\nstream\n" +
                data + "\nendstream\nendobj\n" + std::to_string(2 * i + 2) + " 0 obj\n" + std::to_string(data.size()) +
                "\nendobj\n";
    }
    fixture::RunningScope running;
    pdf::StreamBodies bodies(file);
    for (size_t object = 0, count = 0; (object = file.find(" 0 obj\n<<", object)) != std::string::npos; ++count) {
        const size_t header = file.rfind('\n', object) + 1;
        const size_t keyword = file.find("stream", object);
        const size_t data = keyword + 7;
        EXPECT_EQ(bodies.MeasuredDataEnd(header, keyword + 6), file.find('\n', data)) << count;
        object = data;
    }
}

// A write proves the same streams whole as the one before it did: what a
// recorded inflation tells of any cap is what inflating again comes to, for
// data that ends, fails part-way, runs out, or was first stopped by a cap.
TEST(StreamData, RecordedInflationTellsWhatInflatingAgainComesTo)
{
    std::string text;
    for (uint32_t i = 0, value = 7; text.size() < 300000; ++i) {
        value = value * 1103515245 + 12345;
        text += std::to_string(value >> 8) + (i % 9 == 0 ? "\n" : " ");
    }
    const std::string whole = pdf::Deflate(text);
    std::string overwritten = whole;
    std::fill(overwritten.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2),
              overwritten.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2 + 64), '\xFF');
    const std::string cut = whole.substr(0, whole.size() * 3 / 5);
    struct Case {
        const char* name;
        std::string data;
        uint64_t firstCap;   // of the run that makes the record
    };
    const Case cases[] = {
        {"whole", whole, UINT64_MAX},
        {"written over", overwritten, UINT64_MAX},
        {"cut", cut, UINT64_MAX},
        {"first run stopped by its cap", whole, 200000},
    };
    fixture::RunningScope running;
    const auto plain = [](std::string_view data, uint64_t cap) {
        pdf::InflationRecords::Outcome outcome;
        outcome.end = pdf::InflateInto(data, cap, [&outcome](std::string_view piece) { outcome.produced += piece.size(); });
        return outcome;
    };
    for (const Case& c : cases) {
        // The data inside a source, as the engines hand it over.
        const std::string source = "1 0 obj\n<< >>\nstream\n" + c.data + "\nendstream\nendobj\n";
        const std::string_view data = std::string_view(source).substr(source.find("stream\n") + 7, c.data.size());
        pdf::InflationRecords records;
        records.Begin(source);
        const pdf::InflationRecords::Outcome first = records.Inflate(data, c.firstCap);
        const pdf::InflationRecords::Outcome firstPlain = plain(data, c.firstCap);
        EXPECT_EQ(first.end, firstPlain.end) << c.name;
        EXPECT_EQ(first.produced, firstPlain.produced) << c.name;
        // Caps around every piece's end, and past all of them.
        std::vector<uint64_t> caps = {0, 1, UINT64_MAX};
        for (uint64_t piece = 65536; piece < 6 * 65536; piece += 65536)
            for (const uint64_t cap : {piece - 1, piece, piece + 1})
                caps.push_back(cap);
        caps.push_back(first.produced - 1);
        caps.push_back(first.produced);
        for (const uint64_t cap : caps) {
            const pdf::InflationRecords::Outcome told = records.Inflate(data, cap);
            const pdf::InflationRecords::Outcome again = plain(data, cap);
            EXPECT_EQ(told.end, again.end) << c.name << ", cap " << cap;
            EXPECT_EQ(told.produced, again.produced) << c.name << ", cap " << cap;
        }
    }
}

TEST(StreamData, StreamKeywordAtTheEndOfALine)
{
    for (const char* line : {"stream", ">>stream", "<< /Length 3 >> stream"})
        EXPECT_TRUE(pdf::EndsWithStreamKeyword(line)) << line;
    for (const char* line : {"endstream", "upstream", "stream x", ""})
        EXPECT_FALSE(pdf::EndsWithStreamKeyword(line)) << line;
}

// The document, and one like it attached as a file before the document's
// own objects: the same object numbers, pages, catalog and trailer.
TEST(StreamData, AttachedPdfStaysAnAttachment)
{
    struct Inner {
        const char* name;
        bool objectStreams;
        bool plain;
    };
    const Inner inners[] = {{"classic", false, false}, {"packed", true, false}, {"packed plain", true, true}};
    fixture::TempDir dir;
    fixture::RunningScope running;
    for (const Inner& inner : inners) {
        fixture::PdfSpec innerSpec;
        innerSpec.pages = 2;
        innerSpec.pageContent = "0 0 1 rg 0 0 300 300 re f\n";
        innerSpec.objectStreams = inner.objectStreams;
        innerSpec.plainObjectStream = inner.plain;
        fixture::PdfSpec spec;
        spec.pages = 3;
        spec.nodeFanout = 2;
        spec.attachment = fixture::BuildPdf(innerSpec).bytes;
        const fixture::PdfFile original = fixture::BuildPdf(spec);

        // Nothing in the attachment is for the expansion stage.
        if (!inner.objectStreams) {
            EXPECT_FALSE(ExpandObjectStreams(original.bytes)) << inner.name;
        }

        const auto source = dir / (std::string(inner.name) + ".pdf");
        fixture::WriteFile(source, original.bytes);
        const auto originalPages = fixture::RenderGreyPages(source, dir / (std::string(inner.name) + "-original"));
        for (const auto& [mode, repair] : fixture::kRepairModes) {
            SCOPED_TRACE(std::string(inner.name) + " / " + mode);
            const auto output = dir / (std::string(inner.name) + "-" + mode + "-out.pdf");
            ASSERT_TRUE(repair(source, output));
            if (auto check = fixture::QpdfCheck(output)) {
                EXPECT_TRUE(fixture::QpdfCheckClean(*check)) << check->output;
                EXPECT_EQ(fixture::QpdfPageCount(output), spec.pages);
                const auto attached = fixture::RunTool({"qpdf", "--show-attachment=inner.pdf", output.string()});
                EXPECT_TRUE(attached.output == spec.attachment) << "the attachment changed";
            }
            if (auto pages = fixture::MuPdfPageCount(output)) {
                EXPECT_EQ(*pages, spec.pages);
            }
            if (!originalPages.empty()) {
                const auto repaired = fixture::RenderGreyPages(output, dir / (std::string(inner.name) + "-" + mode));
                EXPECT_TRUE(repaired == originalPages) << "the pages render differently";
            }
        }
    }
}
