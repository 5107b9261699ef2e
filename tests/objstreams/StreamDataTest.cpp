// Stream data whose /Length lands on "endstream" is data: a PDF attached to
// another as a file gives neither engine pages, objects or a trailer.
#include "pdf/streams/ObjectStreams.h"
#include "pdf/streams/StreamBodies.h"
#include "tests/fixtures/Oracles.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/RepairModes.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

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
