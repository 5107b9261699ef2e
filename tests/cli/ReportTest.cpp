// The recovery report of pagewright-cli end to end: the tool run on
// generated files, each JSON line read back and checked against what the
// sources hold.
#include "tests/cli/CliRunner.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"
#include "tests/runs/RunTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// Each line is parsed by itself, so any line that is not JSON throws and fails the test. The
// newline at the end of the text adds no empty entry.
std::vector<Json> Lines(const std::string& text)
{
    std::vector<Json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(Json::parse(line));
    return lines;
}

// Every field, in its type, on every line.
void ExpectShape(const Json& line)
{
    EXPECT_TRUE(line["source"].is_string()) << line;
    EXPECT_TRUE(line["output"].is_string() || line["output"].is_null()) << line;
    EXPECT_TRUE(line["reason"].is_string() || line["reason"].is_null()) << line;
    EXPECT_TRUE(line["pages_declared"].is_number_integer() || line["pages_declared"].is_null()) << line;
    // These counts are present even for a failed source, as 0 or more and never null; only
    // pages_declared may be null.
    for (const char* count : {"pages", "objects", "missing_objects", "streams_mended", "content_streams_mended",
                              "fonts_substituted", "resources_rebuilt", "pages_from_orphaned_content",
                              "fonts_not_recovered"})
        EXPECT_TRUE(line[count].is_number_integer() && line[count].get<int64_t>() >= 0) << count << line;
    EXPECT_TRUE(line["orphaned_content_pages"].is_array()) << line;
    // Places count pages from 1, so 0 is not valid.
    for (const Json& place : line["orphaned_content_pages"])
        EXPECT_TRUE(place.is_number_integer() && place.get<int64_t>() >= 1) << line;
    EXPECT_TRUE(line["encrypted"].is_boolean()) << line;
    EXPECT_TRUE(line["seconds"].is_number() && line["seconds"].get<double>() >= 0) << line;
}

// The parameter is the value for --mode, and each run has its own folder for sources, outputs and
// report.
class ReportTest : public ::testing::TestWithParam<std::string> {
protected:
    fixture::TempDir dir;
};

}  // namespace

TEST_P(ReportTest, ParallelSaveReportsEverySourceWithItsPagesAndTheBadOneWithItsReason)
{
    fs::create_directories(dir / "out");
    std::map<std::string, int> pages;   // source -> pages it holds
    std::vector<std::string> arguments = {"save", "--mode", GetParam(), "--jobs", "2", "--dest",
                                          (dir / "out").string(), "--report", (dir / "report.jsonl").string()};
    // Same-named sources in four folders, so that every one needs a folder of its own.
    for (int i = 0; i < 4; ++i) {
        // The sources hold 2, 3, 4 and 5 pages. As all counts differ, a line that mixed up two
        // sources would show.
        fs::create_directories(dir / std::to_string(i));
        const fs::path source = runtest::WritePages(dir / std::to_string(i) / "scan.pdf", 2 + i);
        pages[source.string()] = 2 + i;
        arguments.push_back(source.string());
    }
    const fs::path bad = runtest::WriteNotPdf(dir / "minutes.pdf");
    arguments.push_back(bad.string());

    const CliResult result = RunCli(arguments);
    // One bad source is enough for status 1, even though the other four are repaired.
    EXPECT_EQ(result.exitCode, 1) << result.err;

    const std::vector<Json> lines = Lines(fixture::ReadFile(dir / "report.jsonl"));
    ASSERT_EQ(lines.size(), 5u);
    std::set<std::string> sources;
    std::set<std::string> outputs;
    // Lines are matched by their source and not by position, so the order in which the two workers
    // finish does not matter.
    for (const Json& line : lines) {
        ExpectShape(line);
        const std::string source = line["source"];
        sources.insert(source);
        EXPECT_EQ(line["mode"], GetParam());
        if (source == bad.string()) {
            EXPECT_EQ(line["outcome"], "failed");
            EXPECT_EQ(line["reason"], "not a PDF file: it holds no PDF header and no object");
            EXPECT_TRUE(line["output"].is_null());
            EXPECT_EQ(line["pages"], 0);
            continue;
        }
        // Checked first because pages[source] would insert an unknown source with 0 pages.
        ASSERT_EQ(pages.count(source), 1u) << source;
        EXPECT_EQ(line["outcome"], "repaired") << line;
        EXPECT_TRUE(line["reason"].is_null()) << line;
        EXPECT_EQ(line["pages"], pages[source]) << line;
        EXPECT_EQ(line["pages_declared"], pages[source]) << line;
        EXPECT_EQ(line["missing_objects"], 0) << line;
        const std::string output = line["output"];
        outputs.insert(output);
        EXPECT_EQ(runtest::PageCount(output), pages[source]) << output;
    }
    // Five different sources in five lines mean that each was reported exactly once. Four
    // different outputs mean that no scan.pdf was written over another.
    EXPECT_EQ(sources.size(), 5u);
    EXPECT_EQ(outputs.size(), 4u);
    // The terminal lines still name each repaired file and the failure.
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 4) << result.out;
    EXPECT_NE(result.err.find(bad.string() + ": not repaired: not a PDF file"), std::string::npos) << result.err;
}

TEST_P(ReportTest, NumbersFollowTheDamage)
{
    // A negative missing asks for at least one missing object without fixing the number. An empty
    // declared stands for null in the report.
    struct Case {
        const char* name;
        std::function<void(fixture::PdfFile&)> damage;
        int pages;
        std::optional<int> declared;
        int missing;
        int mended = 0;          // streams whose length or data the repair mended
        int contentMended = 0;   // content streams written back as read
    };
    // The three numbers after the damage are pages, declared pages and missing objects; the
    // optional ones are mended and contentMended. Sending as text mends 5 streams: four page
    // contents and the grey image. The stray parenthesis swaps 11 characters for 11, so every
    // offset and length in the file stays right and only the content itself is damaged.
    const std::vector<Case> cases = {
        {"whole", [](fixture::PdfFile&) {}, 4, 4, 0},
        {"lost table", [](fixture::PdfFile& pdf) { fixture::BlankXref(pdf); }, 4, 4, 0},
        {"lost image", [](fixture::PdfFile& pdf) { fixture::BlankObject(pdf, pdf.images[0]); }, 4, 4, 1},
        // The lost pages keep their places as blank pages.
        {"two lost pages",
         [](fixture::PdfFile& pdf) {
             fixture::BlankObject(pdf, pdf.pages[1]);
             fixture::BlankObject(pdf, pdf.pages[2]);
         },
         4, 4, 2},
        {"cut in half",
         [](fixture::PdfFile& pdf) {
             // The cut falls where the third page object starts, so two pages remain while the
             // declared count is still 4.
             pdf.bytes = fixture::Truncate(pdf.bytes, pdf.offsets.at(pdf.pages[2]));
         },
         2, 4, -1},
        // Sent as text: each page's content and the grey samples hold LFs
        // that became CR LF; the colour samples hold none.
        {"sent as text", [](fixture::PdfFile& pdf) { pdf.bytes = fixture::ToCrlf(pdf.bytes); }, 4, 4, 0, 5},
        // One content length made too long.
        {"wrong length",
         [](fixture::PdfFile& pdf) {
             // The object numbered right after the page is its content stream. Its length is set 5
             // bytes above the real size of the data.
             const auto [begin, end] = pdf.DataRange(pdf.pages[1] + 1);
             fixture::SetLength(pdf, pdf.pages[1] + 1, std::to_string(end - begin + 5));
         },
         4, 4, 0, 1},
        // A stray ")" in one page's text line, in place of a blank.
        {"stray parenthesis",
         [](fixture::PdfFile& pdf) { pdf.bytes.replace(pdf.bytes.find("(Page 3) Tj"), 11, "(Page 3))Tj"); }, 4, 4, 0,
         0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::PdfSpec spec;
        spec.pages = 4;
        spec.images = {fixture::Image(fixture::ImageKind::Rgb, 20, 20), fixture::Image(fixture::ImageKind::Gray, 8, 8)};
        // Built anew for each case, so that damage does not add up from one case to the next.
        fixture::PdfFile pdf = fixture::BuildPdf(spec);
        c.damage(pdf);
        const fs::path source = dir / "source.pdf";
        const fs::path output = dir / "repaired.pdf";
        fixture::WriteFile(source, pdf.bytes);

        // With "-" the report goes to standard output. Since Lines parses all of that output and
        // one line is expected, the usual "Repaired:" line must not appear there.
        const CliResult result =
            RunCli({"repair", "--mode", GetParam(), "--report", "-", source.string(), output.string()});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const std::vector<Json> lines = Lines(result.out);
        ASSERT_EQ(lines.size(), 1u) << result.out;
        const Json& line = lines.front();
        ExpectShape(line);
        EXPECT_EQ(line["source"], source.string());
        EXPECT_EQ(line["output"], output.string());
        EXPECT_EQ(line["outcome"], "repaired");
        EXPECT_EQ(line["pages"], c.pages) << line;
        EXPECT_EQ(runtest::PageCount(output), c.pages);
        EXPECT_EQ(line["pages_declared"], c.declared ? Json(*c.declared) : Json(nullptr)) << line;
        if (c.missing >= 0)
            EXPECT_EQ(line["missing_objects"], c.missing) << line;
        else
            EXPECT_GT(line["missing_objects"], 0) << line;
        // Every object number up to the highest must be accounted for, either as recovered or as
        // missing. The sum may be larger.
        EXPECT_GE(line["objects"].get<int>() + line["missing_objects"].get<int>(), pdf.highestNumber) << line;
        EXPECT_EQ(line["streams_mended"], c.mended) << line;
        EXPECT_EQ(line["content_streams_mended"], c.contentMended) << line;
    }
}

TEST_P(ReportTest, FailuresNameTheirCause)
{
    fixture::PdfSpec spec;
    spec.pages = 2;
    const fixture::PdfFile pdf = fixture::BuildPdf(spec);
    // Every page object made another kind of object, without what makes a
    // dictionary that a node lists a page, so none is left.
    std::string noPages = pdf.bytes;
    // Each replacement is as long as what it replaces, so the offsets in the file stay right. The
    // blank after "/Type /Page " keeps "/Type /Pages" from matching, so the page tree node
    // survives. Searching on from the same place ends because the new text no longer matches.
    for (const auto& [from, to] : {std::pair{"/Type /Page ", "/Type /Note "}, {"/Contents", "/Cantents"},
                                   {"/Resources", "/Resaurces"}, {"/MediaBox", "/MediaBax"}})
        for (size_t at = noPages.find(from); at != std::string::npos; at = noPages.find(from, at))
            noPages.replace(at, std::string_view(from).size(), to);
    // Cutting at the catalog's offset leaves the header with no object behind it.
    std::vector<std::pair<std::string, std::string>> cases = {
        {"Minutes of the meeting.\n", "not a PDF file: it holds no PDF header and no object"},
        {fixture::Truncate(pdf.bytes, pdf.offsets.at(pdf.catalog)),
         "truncated before the first object: the file holds a PDF header and no object"},
    };
    // A source that cannot even be read has its line as well.
    cases.emplace_back(std::string(), "the file does not exist");
    // A file without pages is no repair. Standard keeps the file it wrote
    // (its fonts and the content a user may still take out), and says so.
    if (GetParam() == "advanced") {
        cases.emplace_back(noPages, "no page object was found in it");
    } else {
        // A failure that still has an output: the status is 1 and pages is 0, but the line names
        // the kept file. pages_declared is 2 because the page tree node was left as it was.
        fixture::WriteFile(dir / "no-pages.pdf", noPages);
        const fs::path kept = dir / "no-pages-out.pdf";
        const CliResult result = RunCli(
            {"repair", "--mode", GetParam(), "--report", "-", (dir / "no-pages.pdf").string(), kept.string()});
        EXPECT_EQ(result.exitCode, 1);
        const std::vector<Json> lines = Lines(result.out);
        ASSERT_EQ(lines.size(), 1u) << result.out;
        EXPECT_EQ(lines.front()["outcome"], "failed");
        EXPECT_EQ(lines.front()["reason"], "no page could be recovered");
        EXPECT_EQ(lines.front()["output"], kept.string());
        EXPECT_EQ(lines.front()["pages"], 0);
        EXPECT_EQ(lines.front()["pages_declared"], 2);
        EXPECT_NE(result.err.find("not repaired: no page could be recovered; 6 objects kept in " + kept.string()),
                  std::string::npos)
            << result.err;
        EXPECT_TRUE(fs::exists(kept));
    }
    for (const auto& [bytes, reason] : cases) {
        SCOPED_TRACE(reason);
        const fs::path source = dir / "source.pdf";
        // Removes the file of the case before. Otherwise the case without a source would find an
        // old one; removing a file that is not there is no error.
        fs::remove(source);
        if (!bytes.empty())
            fixture::WriteFile(source, bytes);
        const CliResult result = RunCli(
            {"repair", "--mode", GetParam(), "--report", "-", source.string(), (dir / "out.pdf").string()});
        EXPECT_EQ(result.exitCode, 1);
        const std::vector<Json> lines = Lines(result.out);
        ASSERT_EQ(lines.size(), 1u) << result.out;
        ExpectShape(lines.front());
        EXPECT_EQ(lines.front()["outcome"], "failed");
        EXPECT_EQ(lines.front()["reason"], reason);
        EXPECT_NE(result.err.find(reason), std::string::npos) << result.err;
        // Unlike the kept file above, these failures must leave no output behind.
        EXPECT_FALSE(fs::exists(dir / "out.pdf"));
    }
}

TEST_P(ReportTest, NamesThatAreNotUtf8KeepTheirBytesInHex)
{
    const std::string name = "r\xe9sum\xe9.pdf";   // Latin-1
    const fs::path source = runtest::WritePages(dir / name, 1);
    const fs::path output = dir / "out.pdf";
    const CliResult result = RunCli({"repair", "--mode", GetParam(), "--report", "-", source.string(), output.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<Json> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 1u);
    const Json& line = lines.front();
    std::string hex;
    // The bytes are taken as unsigned because a negative char would give a negative index into the
    // digits. For 0xe9 the upper half is 14 and the lower 9, which gives "e9". The whole path is
    // converted, folder included.
    for (const unsigned char byte : source.native()) {
        static constexpr char kDigits[] = "0123456789abcdef";
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    EXPECT_EQ(line["source_hex"], hex);
    // In the readable field each invalid byte becomes U+FFFD, which is ef bf bd in UTF-8. That
    // loses the original byte, so only source_hex can give the name back.
    EXPECT_EQ(line["source"], (dir / "r\xef\xbf\xbdsum\xef\xbf\xbd.pdf").string());
    EXPECT_EQ(line["output"], output.string());
    // The hex field is left out for a name that is valid UTF-8.
    EXPECT_FALSE(line.contains("output_hex"));
}

// Runs every report test in both modes; FailuresNameTheirCause expects different results from
// them.
INSTANTIATE_TEST_SUITE_P(Modes, ReportTest, ::testing::Values("standard", "advanced"));
