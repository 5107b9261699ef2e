// The library's memory allowance: the allocator's accounting, one allowance
// shared by threads, what counts as a refusal, and hostile documents that
// end with the page or image that asked too much left out.
#include "extract/CPDFMgmtcls.h"
#include "extract/LibraryContext.h"
#include "extract/MemoryLimit.h"
#include "tests/extract/LibraryContext.h"
#include "tests/fixtures/HostileFixtures.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr size_t kMB = size_t{1} << 20;

// Sets the allowance for one test and returns to the default after it.
struct ScopedLimit {
    explicit ScopedLimit(size_t bytes) { extract::SetLibraryMemoryLimit(bytes); }
    ~ScopedLimit() { extract::SetLibraryMemoryLimit(0); }
};

// The error code fz_malloc raises for `size`, 0 when it succeeds.
int MallocError(fz_context* ctx, size_t size)
{
    void* block = nullptr;
    int code = 0;
    fz_var(block);
    fz_var(code);
    fz_try(ctx)
        block = fz_malloc(ctx, size);
    fz_catch(ctx)
        code = fz_caught(ctx);
    fz_free(ctx, block);
    return code;
}

// The block fz_realloc gives for growing `block` to `size`; `block` itself
// when the library raised an error (and then still owns it).
void* Grown(fz_context* ctx, void* block, size_t size)
{
    void* grown = block;
    fz_var(block);
    fz_var(grown);
    fz_try(ctx)
        grown = fz_realloc(ctx, block, size);
    fz_catch(ctx)
        grown = block;
    return grown;
}

}  // namespace

TEST(MemoryLimit, RefusesPastTheAllowanceAndGetsBackWhatIsFreed)
{
    ScopedLimit limit(8 * kMB);
    extract::RefusalWatch watch;
    const fz_alloc_context allocator = extract::LimitedAllocator(watch);
    RecordingContext context(&allocator);
    fz_context* ctx = context.get();
    const size_t before = extract::LibraryMemoryInUse();

    auto* block = static_cast<unsigned char*>(fz_malloc(ctx, kMB));
    std::memset(block, 0x5A, kMB);
    EXPECT_EQ(extract::LibraryMemoryInUse(), before + kMB);
    EXPECT_EQ(watch.TakeRefusals(), 0);

    EXPECT_EQ(MallocError(ctx, 16 * kMB), FZ_ERROR_MEMORY);
    EXPECT_EQ(watch.TakeRefusals(), 1);

    // A refused growth keeps the block as it was.
    EXPECT_EQ(Grown(ctx, block, 9 * kMB), block);
    EXPECT_EQ(block[0], 0x5A);
    EXPECT_EQ(block[kMB - 1], 0x5A);
    EXPECT_EQ(extract::LibraryMemoryInUse(), before + kMB);

    block = static_cast<unsigned char*>(Grown(ctx, block, 2 * kMB));
    EXPECT_EQ(block[kMB - 1], 0x5A);
    EXPECT_EQ(extract::LibraryMemoryInUse(), before + 2 * kMB);
    block = static_cast<unsigned char*>(Grown(ctx, block, kMB / 2));
    EXPECT_EQ(extract::LibraryMemoryInUse(), before + kMB / 2);

    fz_free(ctx, block);
    EXPECT_EQ(extract::LibraryMemoryInUse(), before);
}

TEST(MemoryLimit, NoSingleBlockExceedsTheLargestPageRaster)
{
    ScopedLimit limit(size_t{64} << 30);
    extract::RefusalWatch watch;
    const fz_alloc_context allocator = extract::LimitedAllocator(watch);
    RecordingContext context(&allocator);
    const size_t before = extract::LibraryMemoryInUse();
    EXPECT_EQ(MallocError(context.get(), extract::kMaxLibraryBlock + 1), FZ_ERROR_MEMORY);
    EXPECT_EQ(extract::LibraryMemoryInUse(), before);
    auto* block = fz_malloc(context.get(), kMB);
    EXPECT_EQ(Grown(context.get(), block, extract::kMaxLibraryBlock + 1), block);
    fz_free(context.get(), block);
}

TEST(MemoryLimit, ThreadsShareOneAllowance)
{
    constexpr size_t kLimit = 4 * kMB;
    ScopedLimit limit(kLimit);
    const size_t before = extract::LibraryMemoryInUse();
    std::atomic<bool> overdrawn{false};
    std::atomic<int> refused{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            extract::RefusalWatch watch;
            fz_context* ctx = extract::NewSessionContext(watch);
            if (!ctx) {
                refused.fetch_add(1);
                return;
            }
            std::vector<void*> held(8, nullptr);
            uint32_t seed = 12345u + static_cast<uint32_t>(t);
            for (int i = 0; i < 2000; ++i) {
                seed = seed * 1103515245u + 12345u;
                void*& slot = held[static_cast<size_t>(i) % held.size()];
                fz_free(ctx, slot);
                slot = fz_malloc_no_throw(ctx, 1 + (seed >> 8) % kMB);
                if (!slot)
                    refused.fetch_add(1);
                if (extract::LibraryMemoryInUse() > kLimit)
                    overdrawn = true;
            }
            for (void* block : held)
                fz_free(ctx, block);
            extract::DropSessionContext(ctx);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(overdrawn);
    // Eight blocks of up to 1 MB exceed 4 MB at times even for one thread alone.
    EXPECT_GT(refused.load(), 0);
    EXPECT_EQ(extract::LibraryMemoryInUse(), before);
}

TEST(MemoryLimit, RefusalCountsOnlyWhatTheRetryDidNotGet)
{
    enum Kind { Refuse, Grant };
    struct Step {
        Kind kind;
        size_t size;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int refusals;
    };
    const Case cases[] = {
        {"granted", {{Grant, 10}, {Grant, 20}}, 0},
        {"retry granted after the caches were emptied", {{Refuse, 10}, {Refuse, 10}, {Grant, 10}}, 0},
        {"given up, then a different request", {{Refuse, 10}, {Grant, 20}}, 1},
        {"given up as the last request", {{Grant, 20}, {Refuse, 10}}, 1},
        {"two different requests given up", {{Refuse, 10}, {Refuse, 30}, {Grant, 5}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        extract::RefusalWatch watch;
        for (const Step& step : c.steps)
            step.kind == Refuse ? watch.Refused(step.size) : watch.Granted(step.size);
        EXPECT_EQ(watch.TakeRefusals(), c.refusals);
        EXPECT_EQ(watch.TakeRefusals(), 0) << "counting starts afresh";
    }
}

// Each hostile document has three pages with an 8 x 8 image each; the
// hostile part is on page 2. Everything else must still come out; a page
// naming an image over the pixel cap is drawn without it.
TEST(MemoryLimit, HostileDocumentsLoseOnlyTheirHostilePart)
{
    struct Case {
        const char* name;
        fixture::PdfSpec spec;
        bool hostileImage;
        bool pageTwoDrawn;
    };
    const Case cases[] = {
        {"JBIG2 symbol dictionary claiming 2^30 symbols",
         fixture::DocumentWithImage(3, 1, fixture::Jbig2SymbolFlood()), true, false},
        {"JBIG2 image of 20000 x 20000 pixels", fixture::DocumentWithImage(3, 1, fixture::Jbig2HugeImage()), true, true},
        {"Type3 font with an empty /FontBBox", fixture::Type3EmptyBBoxDocument(3, 1), false, false},
    };
    ScopedLimit limit(64 * kMB);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::TempDir dir;
        const auto start = std::chrono::steady_clock::now();
        const fixture::PdfFile file = fixture::BuildPdf(c.spec);
        fixture::WriteFile(dir / "hostile.pdf", file.bytes);

        CPDFMgmtcls session;
        session.SetLibraryMessages(false);
        ASSERT_TRUE(session.OpenDocument(dir / "hostile.pdf"));
        ASSERT_EQ(session.GetPageCount(), 3);
        EXPECT_TRUE(session.RenderPage(1, dir / "p1.png"));
        EXPECT_EQ(session.RenderPage(2, dir / "p2.png"), c.pageTwoDrawn);
        EXPECT_EQ(session.FailedForMemory(), !c.pageTwoDrawn);
        EXPECT_EQ(std::filesystem::exists(dir / "p2.png"), c.pageTwoDrawn);
        EXPECT_TRUE(session.RenderPage(3, dir / "p3.png"));

        for (size_t i = 0; i < file.images.size(); ++i) {
            const bool hostile = c.hostileImage && i == 1;
            const auto png = dir / ("image" + std::to_string(i) + ".png");
            EXPECT_EQ(session.ExtractImage(file.images[i], png), !hostile) << "image " << i;
            EXPECT_EQ(std::filesystem::exists(png), !hostile) << "image " << i;
            if (hostile) {
                EXPECT_TRUE(session.FailedForMemory() || session.FailedForSize());
            }
        }
        session.CloseDocument();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << "hang guard";
    }
    EXPECT_LT(extract::LibraryMemoryInUse(), 64 * kMB);
}

// The allowance comes from the environment in a process of its own (the
// developer tool that renders every page).
TEST(MemoryLimit, EnvironmentSetsTheAllowance)
{
    fixture::TempDir dir;
    fixture::WriteFile(dir / "type3.pdf", fixture::BuildPdf(fixture::Type3EmptyBBoxDocument(3, 1)).bytes);
    const std::string command =
        std::string(extract::kMemoryLimitVariable) + "=64 '" PW_EXTRACT_ALL "' '" + (dir / "type3.pdf").string() + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    ASSERT_TRUE(pipe);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe.get()))
        output += buffer;
    EXPECT_NE(output.find("pages: 3 found, 2 rendered"), std::string::npos) << output;
}

// Between pages a session keeps what the library cached (the font the next
// page draws with again), unless the process holds more than half its
// allowance: then it gives its caches back, so that the sessions drawing
// beside it keep their room.
TEST(MemoryLimit, CachesStayBetweenPagesUnlessTheAllowanceRunsShort)
{
    constexpr size_t kLimit = 256 * kMB;
    ScopedLimit limit(kLimit);
    fixture::TempDir dir;
    fixture::PdfSpec spec;
    spec.pages = 2;
    fixture::WriteFile(dir / "text.pdf", fixture::BuildPdf(spec).bytes);
    extract::RefusalWatch watch;
    fz_context* elsewhere = extract::NewSessionContext(watch);
    ASSERT_NE(elsewhere, nullptr);
    // What the session holds after two pages, beyond its open document.
    auto keptAfterTwoPages = [&](size_t heldElsewhere) {
        void* block = heldElsewhere != 0 ? fz_malloc_no_throw(elsewhere, heldElsewhere) : nullptr;
        EXPECT_TRUE(heldElsewhere == 0 || block != nullptr);
        CPDFMgmtcls session;
        session.SetLibraryMessages(false);
        EXPECT_TRUE(session.OpenDocument(dir / "text.pdf"));
        const size_t opened = extract::LibraryMemoryInUse();
        PageRaster drawn;
        EXPECT_TRUE(session.DrawPageFitted(1, 198, 198, drawn));
        EXPECT_TRUE(session.DrawPageFitted(2, 198, 198, drawn));
        const size_t kept = extract::LibraryMemoryInUse() - opened;
        session.CloseDocument();
        fz_free(elsewhere, block);
        return kept;
    };
    const size_t plenty = keptAfterTwoPages(0);
    const size_t scarce = keptAfterTwoPages(kLimit / 2 + 8 * kMB);
    // The font alone is tens of kilobytes; a session that gave its caches
    // back holds a few.
    EXPECT_GT(plenty, 8 * scarce) << plenty << " against " << scarce;
    extract::DropSessionContext(elsewhere);
}
