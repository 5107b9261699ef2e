#include "pdf/streams/ObjectStreams.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <optional>
#include <string>

namespace {

fixture::PdfFile PackedFile(int pages = 3)
{
    fixture::PdfSpec spec;
    spec.pages = pages;
    spec.nodeFanout = 2;
    spec.info = true;
    spec.objectStreams = true;
    return fixture::BuildPdf(spec);
}

std::string Deflate(const std::string& data)
{
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()), data.size());
    out.resize(size);
    return out;
}

// A file with one object stream holding objects 5, 6 and 7 of the given
// texts, its data encoded as given and its dictionary extras as given.
std::string OneStreamFile(const std::string& data, const std::string& dictExtra, int first)
{
    return "%PDF-1.5\n9 0 obj\n<< /Type /ObjStm /N 3 /First " + std::to_string(first) + dictExtra +
           " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream\nendobj\n%%EOF\n";
}

// The expansion as text, for searching.
std::optional<std::string> Expand(std::string_view source)
{
    auto expanded = ExpandObjectStreams(source);
    return expanded ? std::optional<std::string>(expanded->view()) : std::nullopt;
}

const std::string kHeader = "5 0 6 12 7 24 ";
const std::string kBody = "<< /A 1 >>  << /B 2 >>  << /C 3 >>";

}  // namespace

TEST(ObjectStreams, PackedObjectsBecomePlainObjectsInPlace)
{
    fixture::RunningScope running;
    const fixture::PdfFile file = PackedFile();
    const auto expanded = Expand(file.bytes);
    ASSERT_TRUE(expanded);
    EXPECT_EQ(expanded->find("/ObjStm"), std::string::npos);
    EXPECT_EQ(expanded->find("/XRef"), std::string::npos);
    EXPECT_NE(expanded->find(std::to_string(file.catalog) + " 0 obj\n<< /Type /Catalog"), std::string::npos);
    for (int page : file.pages)
        EXPECT_NE(expanded->find("\n" + std::to_string(page) + " 0 obj\n<< /Type /Page /Parent"), std::string::npos);
    // The cross-reference stream became a trailer with its entries.
    EXPECT_NE(expanded->find("trailer\n<< /Root 1 0 R /Info " + std::to_string(file.info) + " 0 R >>\n"),
              std::string::npos);
    // Streams that stood in the file are kept byte for byte, in order.
    const size_t contents = file.bytes.find("BT /F1");
    ASSERT_NE(contents, std::string::npos);
    EXPECT_NE(expanded->find(file.bytes.substr(contents, 40)), std::string::npos);
    EXPECT_TRUE(expanded->starts_with("%PDF-1.5\n"));
    EXPECT_TRUE(expanded->ends_with("%%EOF\n"));
}

TEST(ObjectStreams, NothingToExpand)
{
    fixture::RunningScope running;
    EXPECT_FALSE(Expand(fixture::BuildPdf({}).bytes));
    EXPECT_FALSE(Expand(""));
    EXPECT_FALSE(Expand("/Type /ObjStm"));  // no object around it
}

TEST(ObjectStreams, StreamsThisStageCannotReadAreLeftAlone)
{
    fixture::RunningScope running;
    struct Case {
        const char* name;
        std::string file;
    };
    const std::string flate = Deflate(kHeader + kBody);
    const Case cases[] = {
        {"other filter", OneStreamFile(kHeader + kBody, " /Filter /ASCIIHexDecode", 14)},
        {"predictor", OneStreamFile(flate, " /Filter /FlateDecode /DecodeParms << /Predictor 12 >>", 14)},
        {"encrypted file", OneStreamFile(flate, " /Filter /FlateDecode", 14) + "trailer\n<< /Encrypt 9 0 R >>\n"},
        {"bad zlib data", OneStreamFile("not zlib at all", " /Filter /FlateDecode", 14)},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(Expand(c.file)) << c.name;
}

TEST(ObjectStreams, DamagedStreamYieldsTheObjectsBeforeTheDamage)
{
    fixture::RunningScope running;
    const std::string flate = Deflate(kHeader + kBody);
    // A stream without /Filter holds the same objects as plain text.
    for (const std::string& file :
         {OneStreamFile(flate, " /Filter /FlateDecode", 14), OneStreamFile(kHeader + kBody, "", 14)}) {
        const auto whole = Expand(file);
        ASSERT_TRUE(whole);
        EXPECT_NE(
            whole->find("5 0 obj\n<< /A 1 >>\nendobj\n6 0 obj\n<< /B 2 >>\nendobj\n7 0 obj\n<< /C 3 >>\nendobj\n"),
            std::string::npos);
        EXPECT_EQ(whole->find("/ObjStm"), std::string::npos);
    }

    // Cut the compressed data: the objects that decoded in full survive.
    std::string cut = OneStreamFile(flate, " /Filter /FlateDecode", 14);
    cut = cut.substr(0, cut.find("stream\n") + 7 + flate.size() - 6);
    const auto partial = Expand(cut);
    ASSERT_TRUE(partial);
    EXPECT_NE(partial->find("5 0 obj\n<< /A 1 >>\nendobj\n"), std::string::npos);
    EXPECT_EQ(partial->find("7 0 obj"), std::string::npos);
}

TEST(ObjectStreams, WrongLengthFallsBackToEndstream)
{
    fixture::RunningScope running;
    std::string file = OneStreamFile(Deflate(kHeader + kBody), " /Filter /FlateDecode", 14);
    const size_t length = file.find("/Length ") + 8;
    file.replace(length, file.find(' ', length) - length, "3");
    const auto expanded = Expand(file);
    ASSERT_TRUE(expanded);
    EXPECT_NE(expanded->find("7 0 obj\n<< /C 3 >>\nendobj"), std::string::npos);
}

TEST(ObjectStreams, KeywordLineEndsBeforeTheData)
{
    fixture::RunningScope running;
    // "\r\r\n": a CR LF after a text-mode transfer turned its LF into CR LF.
    for (const std::string lineEnd : {"\n", "\r\n", "\r", "\r\r\n"}) {
        std::string file = OneStreamFile(Deflate(kHeader + kBody), " /Filter /FlateDecode", 14);
        file.replace(file.find(">>\nstream\n") + 9, 1, lineEnd);
        const auto expanded = Expand(file);
        ASSERT_TRUE(expanded) << testing::PrintToString(lineEnd);
        EXPECT_NE(expanded->find("7 0 obj\n<< /C 3 >>\nendobj"), std::string::npos) << testing::PrintToString(lineEnd);
    }
}

TEST(ObjectStreams, StopLeavesTheSourceAsItIs)
{
    fixture::RunningScope stopped(0);
    EXPECT_FALSE(Expand(PackedFile().bytes));
}

TEST(ObjectStreams, ExpansionStaysWithinItsBudget)
{
    EXPECT_EQ(ExpansionBudget(0), uint64_t{1} << 20);
    EXPECT_EQ(ExpansionBudget(uint64_t{1} << 20), uint64_t{64} << 20);
    EXPECT_EQ(ExpansionBudget(uint64_t{1} << 30), uint64_t{2} << 30);

    fixture::RunningScope running;
    // Sixteen streams of one 400 kB object each after a plain file.
    const std::string source = fixture::BuildPdf({}).bytes + fixture::ObjectStreamBomb(16, 400000);
    const auto expanded = Expand(source);
    ASSERT_TRUE(expanded);
    // 1 MiB holds two of the objects: the third and the rest stay packed.
    EXPECT_LE(expanded->size(), ExpansionBudget(source.size()));
    EXPECT_NE(expanded->find("100 0 obj\n<< /Fill (aaa"), std::string::npos);
    EXPECT_NE(expanded->find("101 0 obj\n<< /Fill (aaa"), std::string::npos);
    EXPECT_EQ(expanded->find("102 0 obj"), std::string::npos);
    EXPECT_NE(expanded->find("/ObjStm"), std::string::npos);
}

// The fuzz targets' budget: lower for every source, the floor included, the
// source itself still expanded within it as far as it fits.
TEST(ObjectStreams, LimitedBudgetHoldsForEverySource)
{
    struct Restore {
        ~Restore() { LimitExpansionBudget(UINT64_MAX); }
    } restore;
    LimitExpansionBudget(uint64_t{64} << 10);
    for (const uint64_t size : {uint64_t{0}, uint64_t{1} << 20, uint64_t{1} << 30})
        EXPECT_EQ(ExpansionBudget(size), uint64_t{64} << 10) << size;

    fixture::RunningScope running;
    const std::string source = fixture::BuildPdf({}).bytes + fixture::ObjectStreamBomb(4, 20000);
    const auto expanded = Expand(source);
    ASSERT_TRUE(expanded);
    EXPECT_LE(expanded->size(), uint64_t{64} << 10);
    EXPECT_NE(expanded->find("100 0 obj\n<< /Fill (aaa"), std::string::npos);
    EXPECT_EQ(expanded->find("103 0 obj"), std::string::npos);

    LimitExpansionBudget(UINT64_MAX);
    EXPECT_EQ(ExpansionBudget(uint64_t{1} << 30), uint64_t{2} << 30);
}
