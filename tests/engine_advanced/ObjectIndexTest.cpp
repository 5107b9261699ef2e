// Object cutting, classification, trailers and loading, seen in the output.
#include "tests/engine_advanced/AdvancedTestSupport.h"

#include "engine_advanced/CAdvancedRebuildCls.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

using advanced_test::EntryLineOf;
using advanced_test::PageObject;
using advanced_test::PlainObject;
using advanced_test::RebuildBytes;
using advanced_test::TrailerOf;

namespace {

// The text written for object n, framed by LF at the offset its table line gives.
std::optional<std::string> WrittenObject(const std::string& output, int n, size_t length)
{
    // With no table the line is empty and the size test fails first, which keeps the indexing
    // after it in range. A line holds ten offset digits, a blank, five generation digits and " n
    // \r" from position 16. The generation digits are not compared, so an object such as "7 1 obj"
    // passes too.
    const std::string entry = EntryLineOf(output, n);
    if (entry.size() != 20 || entry[10] != ' ' || entry.substr(16) != " n \r")
        return std::nullopt;
    // stoul reads base 10 unless told otherwise, so leading zeros do not make the offset octal:
    // "0000000017" is 17.
    const size_t offset = std::stoul(entry.substr(0, 10));
    // The two range tests come before the bytes they protect. Because the LF must stand exactly
    // `length` bytes after the offset, an object written longer than expected fails here instead
    // of matching by its beginning.
    if (offset == 0 || output[offset - 1] != '\n' || offset + length >= output.size() || output[offset + length] != '\n')
        return std::nullopt;
    return output.substr(offset, length);
}

}  // namespace

TEST(AdvancedObjectIndex, CutsObjectsFromHeaderToEndLine)
{
    struct Case {
        const char* name;
        std::string objects;   // after a page 9 under node 8
        int number;
        std::string written;   // "" when the object must be dropped
    };
    using namespace std::string_literals;
    // Most cases expect the source text back byte for byte, with its blanks and line ends. The
    // exceptions show the cutting: "endobj xref" keeps nothing after endobj, and a last object
    // with no endobj is written anew in compact form, "<< /A 1 >>" becoming "<</A 1>>". If the cut
    // falls inside the array "[2", the whole object goes. The literals with the s suffix keep
    // their NUL byte; a plain literal would end there.
    const Case cases[] = {
        {"lines ending in endobj", "5 0 obj\n<< /A 1 >>\nendobj\n", 5, "5 0 obj\n<< /A 1 >>\nendobj\n"},
        {"trailing blanks after endobj", "5 0 obj\n<< /A 1 >>\nendobj   \n", 5, "5 0 obj\n<< /A 1 >>\nendobj   \n"},
        {"leading blanks before endobj", "5 0 obj\n<< /A 1 >>\n  endobj\n6 0 obj\n<< /B 2 >>\nendobj\n", 5,
         "5 0 obj\n<< /A 1 >>\n  endobj\n"},
        {"next object after leading blanks", "5 0 obj\n<< /A 1 >>\n  endobj\n6 0 obj\n<< /B 2 >>\nendobj\n", 6,
         "6 0 obj\n<< /B 2 >>\nendobj\n"},
        {"one line followed by a header", "5 0 obj << /Length 4 >> stream abcd endstream endobj\n6 0 obj\n<<>>\nendobj\n",
         5, "5 0 obj << /Length 4 >> stream abcd endstream endobj\n"},
        {"one line followed by endobj", "5 0 obj << /Length 4 >> stream abcd endstream endobj\nendobj\n", 5,
         "5 0 obj << /Length 4 >> stream abcd endstream endobj\n"},
        {"one line before the table", "5 0 obj<</A 1>>endobj\nxref\n0 1\ntrailer\n<<>>\nstartxref\n", 5,
         "5 0 obj<</A 1>>endobj\n"},
        {"the table after endobj on its line", "5 0 obj\n<< /A 1 >>\nendobj xref\n0 1\n0000000000 65535 f \ntrailer\n<<>>\n",
         5, "5 0 obj\n<< /A 1 >>\nendobj"},
        {"generation 1 is a header too", "7 1 obj\n<< /A 1 >>\nendobj\n", 7, "7 1 obj\n<< /A 1 >>\nendobj\n"},
        {"a comment naming an object is no header", "% 7 0 obj\n<< /A 1 >>\nendobj\n", 7, ""},
        {"mark at the line start is no header", " 0 obj\n<< /A 1 >>\nendobj\n5 0 obj\n<<>>\nendobj\n", 5,
         "5 0 obj\n<<>>\nendobj\n"},
        {"CR LF lines keep one terminator", "5 0 obj\r\n<< /A 1 >>\r\nendobj\r\n", 5, "5 0 obj\r\n<< /A 1 >>\r\nendobj\r"},
        {"'>> endobj' line", "5 0 obj\n<< /A 1\n>> endobj\n6 0 obj\n<<>>\nendobj\n", 5, "5 0 obj\n<< /A 1\n>> endobj\n"},
        {"NUL bytes kept", "5 0 obj\n<< /A (a\0b) >>\nendobj\n"s, 5, "5 0 obj\n<< /A (a\0b) >>\nendobj\n"s},
        // The file's end cut it: kept, closed by the mending.
        {"last object without endobj or terminator", "5 0 obj\n<< /A 1 >>", 5, "5 0 obj\n<</A 1>>\nendobj\n"},
        {"last object cut between its entries", "5 0 obj\n<< /A 1 /B [2]", 5, "5 0 obj\n<</A 1/B[2]>>\nendobj\n"},
        {"last object cut inside an entry", "5 0 obj\n<< /A 1 /B [2", 5, ""},
        {"endobj as the last bytes", "5 0 obj\n<< /A 1 >>\nendobj", 5, "5 0 obj\n<< /A 1 >>\nendobj"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Page 9 gives the tree something to hold, and its number makes the table long enough to
        // have lines for the tested objects 5, 6 and 7.
        const auto rebuilt = RebuildBytes(PageObject(9, 8) + c.objects);
        ASSERT_EQ(rebuilt.result, 1);
        const std::string& output = *rebuilt.output;
        if (c.written.empty()) {
            // Taking the line from position 10 skips the offset and leaves exactly the ten bytes
            // compared. The line must exist even for a dropped object, since substr throws when
            // the start lies past the end of an empty string.
            EXPECT_NE(EntryLineOf(output, c.number).substr(10), " 00000 n \r");
            // PageObject writes "<</Type" without a blank, so this text could only come from the
            // object that had to be dropped.
            EXPECT_EQ(output.find("<< /A 1"), std::string::npos);
        } else {
            // A missing or badly framed object gives nullopt, which equals no string, so it fails
            // here too.
            EXPECT_EQ(WrittenObject(output, c.number, c.written.size()), c.written);
        }
    }
}

TEST(AdvancedObjectIndex, ClassifiesByNames)
{
    struct Case {
        const char* name;
        std::string source;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // The highest number in the first case is 3, so the new catalog is 3 + 10 = 13, and the old
    // catalog 1 follows it unchanged. A catalog without /Pages leaves its number filled with
    // "<<RAW DATA>>". Kids are written with two blanks before the bracket, because each reference
    // brings its own trailing blank. In the aligned case the absent "0 0 obj" shows that the run
    // of blanks is not read as parent 0.
    const Case cases[] = {
        {"catalog naming /Pages is kept as a node",
         "1 0 obj\n<</Type/Catalog/Pages 2 0 R>>\nendobj\n" + PageObject(3, 2),
         {"13 0 obj\n<</Type/Catalog/Pages 2 0 R\r>> \rendobj\r\n1 0 obj\n<</Type/Catalog/Pages 2 0 R>>\nendobj\n\n"},
         {}},
        {"catalog without /Pages is dropped", "1 0 obj\n<</Type/Catalog>>\nendobj\n" + PageObject(3, 2),
         {"\n1 0 obj\n<<RAW DATA>>\nendobj\n"},
         {"/Type/Catalog>>"}},
        {"page with spaced names names its parent", "3 0 obj\n<</Type /Page /Parent 4 0 R>>\nendobj\n",
         {"4 0 obj\r<< \r/Type /Pages \r/Kids [ 3 0 R  ] \r/Count 1 \r"},
         {}},
        {"aligned blanks before the parent number", "3 0 obj\n<< /Type /Page\n   /Parent    4 0 R\n>>\nendobj\n",
         {"4 0 obj\r<< \r/Type /Pages \r/Kids [ 3 0 R  ] \r/Count 1 \r"},
         {"0 0 obj"}},
        {"page without /Parent is kept but heads no node",
         "5 0 obj\n<</Type/Page>>\nendobj\n" + PageObject(3, 2),
         {"\n5 0 obj\n<</Type/Page>>\nendobj\n\n", "/Kids [ 3 0 R  ]"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rebuilt = RebuildBytes(c.source);
        ASSERT_EQ(rebuilt.result, 1);
        for (const std::string& text : c.present)
            EXPECT_NE(rebuilt.output->find(text), std::string::npos) << text;
        // The new catalog is no false match for "/Type/Catalog>>", as it has /Pages after the
        // type.
        for (const std::string& text : c.absent)
            EXPECT_EQ(rebuilt.output->find(text), std::string::npos) << text;
    }
}

TEST(AdvancedObjectIndex, CarriesEncryptionEntriesOfTheTrailer)
{
    struct Case {
        const char* name;
        std::string trailers;
        std::string expected;   // the trailer's /Root line onward
    };
    const std::string encrypted = "trailer\n<< /Size 7\n/Encrypt 5 0 R\n/ID [<a1><b2>]\n>>\nstartxref\n0\n%%EOF\n";
    const std::string plain = "trailer\n<< /Size 7 >>\nstartxref\n0\n%%EOF\n";
    // Objects 3, 5 and 6 come before the trailers, so the catalog is 6 + 10 = 16; the "endobj
    // xref" case adds object 7 and gets 17. Only /Encrypt and /ID are carried over: the source's
    // /Size and /Root do not reappear after the new /Root. Values keep their spelling, as
    // "/ID[<01>]" without a blank shows. Finding their end takes account of nested "<<" pairs and
    // of strings, since a "]" inside "(a]\)b)" does not close the array.
    const Case cases[] = {
        {"first trailer encrypted", encrypted, "/Root 16 0 R \r/Encrypt 5 0 R/ID [<a1><b2>]>>\r"},
        {"'trailer <<' on one line", "trailer <<\n/Encrypt 5 0 R\n>>\n", "/Root 16 0 R \r/Encrypt 5 0 R>>\r"},
        {"one-line dictionary", "trailer << /Root 1 0 R /Encrypt 5 0 R /ID [<a1><b2>] >>\nstartxref\n0\n%%EOF\n",
         "/Root 16 0 R \r/Encrypt 5 0 R/ID [<a1><b2>]>>\r"},
        {"dictionary in place", "trailer\n<< /Encrypt << /Filter /Standard /CF << /StdCF << >> >> >> /ID [<01>] >>\n",
         "/Root 16 0 R \r/Encrypt << /Filter /Standard /CF << /StdCF << >> >> >>/ID [<01>]>>\r"},
        {"/ID strings holding brackets", "trailer\n<< /Encrypt 5 0 R /ID [(a]\\)b) <c2]>] >>\n",
         "/Root 16 0 R \r/Encrypt 5 0 R/ID [(a]\\)b) <c2]>]>>\r"},
        {"'trailers' is no trailer", "trailers\n<< /Encrypt 5 0 R >>\n", "/Root 16 0 R \r>>\r"},
        {"no trailer", "", "/Root 16 0 R \r>>\r"},
        {"last trailer when the first has none", plain + "trailer\n<<\n/Encrypt 6 0 R\n>>\n%%EOF\n",
         "/Root 16 0 R \r/Encrypt 6 0 R>>\r"},
        {"first trailer wins", encrypted + "trailer\n<<\n/Encrypt 6 0 R\n>>\n%%EOF\n",
         "/Root 16 0 R \r/Encrypt 5 0 R/ID [<a1><b2>]>>\r"},
        {"'endobj xref' before the trailer", "7 0 obj\n<< >>\nendobj xref\n0 1\n0000000000 65535 f \n" + encrypted,
         "/Root 17 0 R \r/Encrypt 5 0 R/ID [<a1><b2>]>>\r"},
        {"CR lines", "trailer\r<</Encrypt 5 0 R\r/ID[<01>]>>\rstartxref\r0\r%%EOF\r",
         "/Root 16 0 R \r/Encrypt 5 0 R/ID[<01>]>>\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rebuilt = RebuildBytes(PageObject(3, 2) + PlainObject(5) + PlainObject(6) + c.trailers);
        ASSERT_EQ(rebuilt.result, 1);
        const std::string trailer = TrailerOf(*rebuilt.output);
        const size_t root = trailer.find("/Root");
        ASSERT_NE(root, std::string::npos);
        // The comparison runs from /Root up to startxref, which leaves out the entries before it
        // and the offset after it. That way an extra entry following /Root would also be noticed.
        EXPECT_EQ(trailer.substr(root, trailer.find("startxref") - root), c.expected);
    }
}

TEST(AdvancedObjectIndex, ProgressRisesToOneThousand)
{
    fixture::RecordingNotify notify;
    const std::string source = PlainObject(1) + PageObject(3, 2) + "trailer\n<< >>\n%%EOF\n";
    ASSERT_EQ(RebuildBytes(source, &notify).result, 1);
    const std::vector<uint64_t> progress = notify.Progress();
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), 0u);   // the loading block
    // Equal neighbours count as sorted, so a value may be reported more than once, but it may not
    // fall.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 1000u);
}

TEST(AdvancedObjectIndex, EmptySourceFailsWithProgressZero)
{
    fixture::RecordingNotify notify;
    const auto rebuilt = RebuildBytes("", &notify);
    EXPECT_EQ(rebuilt.result, 0);
    // The run fails after the destination has been created, so a file holding just the header line
    // remains. This differs from the sources in the next test, which leave no file at all.
    EXPECT_EQ(rebuilt.output, "%PDF-1.4\r");
    const std::vector<uint64_t> progress = notify.Progress();
    ASSERT_FALSE(progress.empty());
    // A failed run must not report the 1000 that ends a finished one.
    EXPECT_TRUE(std::all_of(progress.begin(), progress.end(), [](uint64_t p) { return p == 0; }));
}

TEST(AdvancedObjectIndex, UnusableSourceCreatesNoDestination)
{
    fixture::TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    {
        // A sparse file of 4 GiB: refused by its length, never read.
        const int fd = ::open((dir / "huge.pdf").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        // Extending the file this way sets its length without writing 4 GiB of data. The shift is
        // done in off_t because shifting a plain int by 32 would be undefined.
        ASSERT_EQ(::ftruncate(fd, off_t{1} << 32), 0);
        ::close(fd);
    }
    for (const char* name : {"missing.pdf", "folder", "huge.pdf"}) {
        SCOPED_TRACE(name);
        fixture::RunningScope running;
        CAdvancedRebuildCls engine;
        // A directory is given as a source as well; it exists, so testing only for existence would
        // not be enough to refuse it.
        EXPECT_EQ(engine.Run(dir / name, dir / "out.pdf"), 0);
        EXPECT_FALSE(std::filesystem::exists(dir / "out.pdf"));
    }
}

// Numbers past the limit, and those where the new objects need room (the
// catalog takes H + 10), are left out; the rest of the file is rebuilt.
TEST(AdvancedObjectIndex, HeadersPastTheNumberRoomAreLeftOut)
{
    // 8388598 is left out because 8388598 + 10 = 8388608, a number that is itself refused as a
    // header. 2147483647 is the largest 32-bit signed value, so adding 10 to it in that type would
    // overflow.
    for (const char* header : {"2147483647 0 obj", "8388608 0 obj", "-1 0 obj", "8388607 0 obj", "8388598 0 obj"}) {
        SCOPED_TRACE(header);
        const auto rebuilt = RebuildBytes(std::string(header) + "\n<</Type/Page/Parent 2 0 R>>\nendobj\n" + PageObject(3, 2));
        ASSERT_EQ(rebuilt.result, 1);
        EXPECT_EQ(rebuilt.output->find(header), std::string::npos);
        EXPECT_NE(rebuilt.output->find("/Kids [ 3 0 R  ]"), std::string::npos);
        // 13 is 3 + 10: a header that is left out does not raise the highest number from which the
        // new objects are counted.
        EXPECT_NE(rebuilt.output->find("/Root 13 0 R"), std::string::npos);
    }
}

TEST(AdvancedObjectIndex, ParentsPastTheNumberRoomAreUnknown)
{
    // The last value is within the limit as a number, but a catalog ten above it would not be.
    // Such a parent gets no node, yet its page must still appear as a kid, and object 1 must
    // survive.
    for (const int32_t parent : {9000000, 8388607, 8388598}) {
        SCOPED_TRACE(parent);
        const auto rebuilt = RebuildBytes(PlainObject(1) + PageObject(3, parent));
        ASSERT_EQ(rebuilt.result, 1);
        EXPECT_EQ(rebuilt.output->find(std::to_string(parent) + " 0 obj"), std::string::npos);
        EXPECT_NE(rebuilt.output->find("<</N 1>>"), std::string::npos);
        EXPECT_NE(rebuilt.output->find("/Kids [ 3 0 R  ]"), std::string::npos);
        // The catalog is again 3 + 10, so a refused parent does not count towards the highest
        // number either.
        EXPECT_NE(rebuilt.output->find("/Root 13 0 R"), std::string::npos);
    }
}
