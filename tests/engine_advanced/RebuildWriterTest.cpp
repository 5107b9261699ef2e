// The rebuilt file's layout byte for byte, duplicates, failures and stops.
#include "tests/engine_advanced/AdvancedTestSupport.h"

#include "engine_advanced/CAdvancedRebuildCls.h"
#include "runstate/RecoveryJob.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>

using advanced_test::EntryLineOf;
using advanced_test::PageObject;
using advanced_test::PlainObject;
using advanced_test::RebuildBytes;

// The source holds object 4 and page 3, so the highest number H is 4 and the catalog becomes 14.
// The engine copies object 4, puts the catalog ahead of the page, then writes node 2, which the
// page names as its parent, and a placeholder for the unused number 1. Entries 5 to 13 got no
// object and are free with generation 65535, while placeholder 1 is marked free but keeps its real
// offset. The final 245 is where "xref" starts.
TEST(AdvancedWriter, WritesTheWholeLayout)
{
    const std::string source = "4 0 obj\n<</Length 0>>\nendobj\n" + PageObject(3, 2);
    const std::string expected =
        "%PDF-1.4\r"                                                  // 0
        "\n4 0 obj\n<</Length 0>>\nendobj\n\n"                        // object 4 at 10
        "\n14 0 obj\n<</Type/Catalog/Pages 2 0 R\r>> \rendobj\r"       // catalog H + 10 at 41
        "\n3 0 obj\n<</Type/Page/Parent 2 0 R>>\nendobj\n\n"          // page 3 at 90
        "\n2 0 obj\r<< \r/Type /Pages \r/Kids [ 3 0 R  ] \r/Count 1 \r/Parent 0 0 R \r>> \rendobj\r\n"   // 135
        "\n1 0 obj\n<<RAW DATA>>\nendobj\n"                            // placeholder 1 at 217
        "xref\r0 15 \r"                                                // table at 245
        "0000000000 65535 f \r"
        "0000000217 00000 f \r"
        "0000000135 00000 n \r"
        "0000000090 00000 n \r"
        "0000000010 00000 n \r"
        "0000000000 65535 f \r0000000000 65535 f \r0000000000 65535 f \r"
        "0000000000 65535 f \r0000000000 65535 f \r0000000000 65535 f \r"
        "0000000000 65535 f \r0000000000 65535 f \r0000000000 65535 f \r"
        "0000000041 00000 n \r"
        "trailer\r<<\r/Size 15\r/Root 14 0 R \r>>\rstartxref\r245\r%%EOF\r";
    const auto rebuilt = RebuildBytes(source);
    EXPECT_EQ(rebuilt.result, 1);
    EXPECT_EQ(rebuilt.output, expected);
}

// When a number is written twice, the table must point at the second copy, since readers reach
// objects through it. The two texts differ, so a comparison at the listed offset tells them apart.
TEST(AdvancedWriter, LaterWriteOfANumberTakesTheTableLine)
{
    struct Case {
        const char* name;
        std::string source;
        int number;
        std::string laterText;
    };
    const Case cases[] = {
        {"two ordinary objects", "5 0 obj\n<</A 1>>\nendobj\n" + PageObject(3, 2) + "5 0 obj\n<</A 2>>\nendobj\n", 5,
         "5 0 obj\n<</A 2>>\nendobj\n"},
        {"a page defined again", PageObject(3, 2) + "3 0 obj\n<</Type/Page/Parent 2 0 R/Rotate 90>>\nendobj\n", 3,
         "3 0 obj\n<</Type/Page/Parent 2 0 R/Rotate 90>>\nendobj\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rebuilt = RebuildBytes(c.source);
        ASSERT_EQ(rebuilt.result, 1);
        const std::string& output = *rebuilt.output;
        const std::string entry = EntryLineOf(output, c.number);
        // Asserted first because std::stoul below takes the ten digits as a file offset, which
        // they are not in an unused entry.
        ASSERT_EQ(entry.substr(10), " 00000 n \r");
        EXPECT_EQ(output.compare(std::stoul(entry.substr(0, 10)), c.laterText.size(), c.laterText), 0);
        EXPECT_EQ(output.find("\n" + std::to_string(c.number) + " 0 obj\n<<RAW DATA>>"), std::string::npos);
    }
}

TEST(AdvancedWriter, FreeEntriesFillNumbersWithoutObjects)
{
    // Object 3 is the only one found, but a page names node 20, so H = 20:
    // numbers below it without an object get placeholders, 21 to 29 have
    // nothing, and the catalog is 30.
    const auto rebuilt = RebuildBytes(PageObject(3, 20));
    ASSERT_EQ(rebuilt.result, 1);
    const std::string& output = *rebuilt.output;
    EXPECT_NE(output.find("xref\r0 31 \r"), std::string::npos);
    EXPECT_NE(output.find("/Size 31\r/Root 30 0 R \r"), std::string::npos);
    // Both edges of each gap: 1 and 2 lie before object 3, 4 and 19 between it and node 20.
    for (int placeholder : {1, 2, 4, 19})
        EXPECT_EQ(EntryLineOf(output, placeholder).substr(10), " 00000 f \r") << placeholder;
    // The source has no object 20; its entry is in use because the engine writes the node itself.
    EXPECT_EQ(EntryLineOf(output, 20).substr(10), " 00000 n \r");
    EXPECT_EQ(EntryLineOf(output, 21), "0000000000 65535 f \r");
    EXPECT_EQ(EntryLineOf(output, 29), "0000000000 65535 f \r");
    EXPECT_EQ(EntryLineOf(output, 30).substr(10), " 00000 n \r");
    EXPECT_EQ(output.substr(output.rfind("%%EOF")), "%%EOF\r");
}

TEST(AdvancedWriter, NoPageFails)
{
    // Object 2 has a MediaBox, but its type is Note, so it does not count as a page. Both objects
    // are copied before the lack of a page ends the run, so the output keeps them but gets no
    // catalog, node or table.
    const auto rebuilt = RebuildBytes(PlainObject(1) + "2 0 obj\n<</Type/Note/MediaBox [0 0 9 9]>>\nendobj\n");
    EXPECT_EQ(rebuilt.result, 0);
    EXPECT_EQ(rebuilt.output,
              "%PDF-1.4\r\n1 0 obj\n<</N 1>>\nendobj\n\n\n2 0 obj\n<</Type/Note/MediaBox [0 0 9 9]>>\nendobj\n\n");
}

TEST(AdvancedWriter, StopsLeaveWhatWasWritten)
{
    // Several loading blocks and many scan steps.
    std::string source;
    for (int n = 1; n <= 200; ++n)
        source += PlainObject(n);
    source += PageObject(201, 202);

    struct Case {
        const char* name;
        uint64_t stopAtCall;   // progress message that clears the running flag
        bool destination;
    };
    const Case cases[] = {{"while loading", 0, false}, {"while scanning", 40, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::RecordingNotify notify;
        uint64_t calls = 0;
        notify.onProgress = [&](uint64_t) {
            // The counter is compared before it is raised, so 0 stops at the first message and 40
            // at the forty-first.
            if (calls++ == c.stopAtCall)
                ProcessRunningFlag().store(0);
        };
        const auto rebuilt = RebuildBytes(source, &notify);
        EXPECT_EQ(rebuilt.result, 0);
        // A stop during loading comes before the destination is created; a later one leaves a
        // partial file.
        EXPECT_EQ(rebuilt.output.has_value(), c.destination);
        if (rebuilt.output) {
            EXPECT_EQ(rebuilt.output->rfind("%PDF-1.4\r\n1 0 obj\n", 0), 0u);
            EXPECT_EQ(rebuilt.output->find("xref"), std::string::npos);
        }
    }
}

// The destination is a pipe: the engine blocks on it while it writes the
// placeholders, and the reader clears the running flag once it has seen some.
TEST(AdvancedWriter, StopWhilePlaceholdersAreWritten)
{
    fixture::TempDir dir;
    // Every other number is missing: 100 000 placeholders, none left out.
    std::string source = PageObject(3, 2);
    // 5 to 200001 in steps of two are 99 999 objects. Missing are 1 and the 99 999 even numbers
    // from 4 to 200000; 2 is the page's parent node.
    for (int number = 5; number <= 200001; number += 2)
        source += PlainObject(number);
    fixture::WriteFile(dir / "source.pdf", source);
    ASSERT_EQ(::mkfifo((dir / "output.pdf").c_str(), 0600), 0);

    std::string received;
    // Opening a pipe blocks until the other end opens too, so the reader needs its own thread,
    // started before the engine runs. For the same reason it cannot clear the flag before
    // RunningScope below has set it.
    std::thread reader([&] {
        std::ifstream pipe(dir / "output.pdf", std::ios::binary);
        char block[4096];
        bool stopped = false;
        // A short last read fails the stream, so gcount is needed to keep its bytes.
        while (pipe.read(block, sizeof block) || pipe.gcount() > 0) {
            received.append(block, static_cast<size_t>(pipe.gcount()));
            if (!stopped && received.find("<<RAW DATA>>") != std::string::npos) {
                ProcessRunningFlag().store(0);
                stopped = true;
            }
        }
    });
    int result = -1;
    {
        fixture::RunningScope running;
        CAdvancedRebuildCls engine;
        result = engine.Run(dir / "source.pdf", dir / "output.pdf");
    }
    reader.join();

    EXPECT_EQ(result, 0);
    EXPECT_NE(received.find("<<RAW DATA>>"), std::string::npos);
    EXPECT_EQ(received.find("xref"), std::string::npos);
    ASSERT_GE(received.size(), 8u);
    // The stop falls between placeholders: the last one is whole.
    EXPECT_EQ(received.substr(received.size() - 8), "\nendobj\n");
    // A placeholder takes at least 29 bytes, so all of them would add more than 2 900 000; the
    // bound allows 1 500 000.
    EXPECT_LT(received.size(), source.size() + 100000u * 15);   // far from all placeholders
}
