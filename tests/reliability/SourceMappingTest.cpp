// The mapped source: a read past an end that moved in finds zeros and says
// the source changed (the process lives on); the writers' copies send every
// byte, patched ones from memory, whether the file system copies or a pipe
// makes them write; and a large source's load passes, side by side, give
// what they give one after the other. Pages handed back read the same
// again, patched ones keeping their rewritten bytes; the keywords kept for
// the bytes are those of the bytes as the rewrites left them.
#include "pdf/source/SourceBytes.h"
#include "pdf/source/SideBySide.h"
#include "pdf/source/SourceCopy.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/RepairModes.h"
#include "tests/fixtures/TestSupport.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kAnySize = uint64_t{1} << 40;

std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
    return bytes;
}

}  // namespace

TEST(SourceMapping, ReadPastAShrunkenEndFindsZerosAndSaysTheSourceChanged)
{
    const fixture::TempDir dir;
    const fs::path source = dir / "source.pdf";
    const std::string bytes = Pattern(256 << 10);
    fixture::WriteFile(source, bytes);
    pdf::SourceBytes mapped;
    ASSERT_TRUE(mapped.Map(source, kAnySize));
    ASSERT_EQ(mapped.view(), bytes);
    // A patch changes the engine's bytes, never the file.
    *mapped.PatchAt(10, 1) = '#';
    EXPECT_FALSE(mapped.Changed());
    EXPECT_EQ(fixture::ReadFile(source), bytes);

    fs::resize_file(source, 5000);
    EXPECT_EQ(mapped.view()[100 << 10], '\0');
    EXPECT_EQ(mapped.view()[(256 << 10) - 1], '\0');
    EXPECT_EQ(mapped.view()[10], '#');
    EXPECT_TRUE(mapped.Changed());
    mapped.Release();
    EXPECT_FALSE(mapped.Changed());

    EXPECT_FALSE(mapped.Map(dir / "missing.pdf", kAnySize));
    EXPECT_FALSE(mapped.Map(dir.path(), kAnySize));
    EXPECT_FALSE(mapped.Map(source, 4999));
}

// The guard's handler takes only its own ranges: a bus error anywhere else
// still ends the process (by the signal, or by the handler that was there
// before it, as a sanitizer's), instead of being retried for ever.
TEST(SourceMappingDeathTest, ABusErrorOutsideEveryGuardedMappingEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fixture::TempDir dir;
    fixture::WriteFile(dir / "guarded.pdf", Pattern(64 << 10));
    fixture::WriteFile(dir / "other.pdf", Pattern(64 << 10));
    const auto ended = [](int status) {
        return (WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS) || (WIFEXITED(status) && WEXITSTATUS(status) != 0);
    };
    EXPECT_EXIT(
        {
            pdf::SourceBytes guarded;
            if (!guarded.Map(dir / "guarded.pdf", kAnySize))
                std::_Exit(0);
            const int fd = ::open((dir / "other.pdf").c_str(), O_RDONLY | O_CLOEXEC);
            auto* other = static_cast<volatile char*>(::mmap(nullptr, 64 << 10, PROT_READ, MAP_PRIVATE, fd, 0));
            fs::resize_file(dir / "other.pdf", 0);
            // Not reached: the read ends the process. Zeros (a handler that
            // blanked memory it does not guard) would exit with 0.
            std::_Exit(other[40000]);
        },
        ended, "");
}

TEST(SourceMapping, CopiesSendEveryByteWithThePatchesToFilesAndPipes)
{
    const fixture::TempDir dir;
    const fs::path source = dir / "source.pdf";
    const std::string bytes = Pattern(600 << 10);
    fixture::WriteFile(source, bytes);
    pdf::SourceBytes mapped;
    ASSERT_TRUE(mapped.Map(source, kAnySize));
    std::string expected = bytes;
    // Patches inside the span, across its start, across its end, and two
    // that touch (kept as one).
    for (const auto& [at, length] : std::initializer_list<std::pair<size_t, size_t>>{
             {500, 1000}, {70000, 3}, {70003, 5}, {300000, 9000}, {599000, 500}}) {
        char* patch = mapped.PatchAt(at, length);
        for (size_t i = 0; i < length; ++i)
            patch[i] = expected[at + i] = static_cast<char>('0' + i % 10);
    }
    const std::string_view span = mapped.view().substr(1000, 598800);
    const std::string wanted = expected.substr(1000, 598800);

    struct Output {
        const char* name;
        bool pipe;
    };
    for (const Output output : {Output{"file", false}, Output{"pipe", true}}) {
        SCOPED_TRACE(output.name);
        pdf::SourceCopy copy;
        copy.Attach(&mapped);
        ASSERT_TRUE(copy.Takes(span));
        EXPECT_FALSE(copy.Takes(mapped.view().substr(0, pdf::SourceCopy::kSmallestCopy - 1)));
        EXPECT_FALSE(copy.Takes(std::string_view(wanted)));
        int error = 0;
        std::string written;
        if (output.pipe) {
            int ends[2];
            ASSERT_EQ(::pipe(ends), 0);
            ASSERT_GE(::fcntl(ends[1], F_SETPIPE_SZ, 1 << 20), static_cast<int>(wanted.size()));
            copy.Send(span, ends[1], error);
            ::close(ends[1]);
            char block[65536];
            for (ssize_t got; (got = ::read(ends[0], block, sizeof block)) > 0;)
                written.append(block, static_cast<size_t>(got));
            ::close(ends[0]);
        } else {
            const int out = ::open((dir / "out.pdf").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            ASSERT_GE(out, 0);
            ASSERT_EQ(::write(out, "head", 4), 4);
            copy.Send(span, out, error);
            ::close(out);
            written = fixture::ReadFile(dir / "out.pdf").substr(4);
        }
        EXPECT_EQ(error, 0);
        EXPECT_TRUE(written == wanted);
    }

    // A source cut short ends the copy with its own error.
    fs::resize_file(source, 200000);
    pdf::SourceCopy copy;
    copy.Attach(&mapped);
    const int out = ::open((dir / "cut.pdf").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    ASSERT_GE(out, 0);
    int error = 0;
    EXPECT_THROW(copy.Send(mapped.view().substr(100000, 150000), out, error), pdf::SourceShrank);
    ::close(out);
    EXPECT_TRUE(mapped.Changed());
}

// Rewrites in any order, overlapping, touching and straddling keywords:
// the places asked for afterwards are the rewritten bytes' own; expanded
// bytes have none kept.
TEST(SourceMapping, KeptKeywordsFollowTheRewrites)
{
    const fixture::RunningScope running(1);
    const fixture::TempDir dir;
    const fs::path source = dir / "source.pdf";
    std::string bytes = Pattern(64 << 10);
    for (size_t at = 100; at + 20 < bytes.size(); at += 1000)
        bytes.replace(at, 20, "1 0 obj /C xref/XRef");
    fixture::WriteFile(source, bytes);
    pdf::SourceBytes mapped;
    ASSERT_TRUE(mapped.Map(source, kAnySize));
    mapped.KeepKeywords(pdf::SourceKeywords(mapped.view()));
    struct Rewrite {
        size_t at;
        std::string_view text;
    };
    for (const Rewrite& rewrite : {Rewrite{5102, "----"}, Rewrite{300, "/C"}, Rewrite{1100, "  obj"},
                                   Rewrite{5100, "xre"}, Rewrite{2110, "-"}, Rewrite{302, " obj"}}) {
        std::copy(rewrite.text.begin(), rewrite.text.end(), mapped.PatchAt(rewrite.at, rewrite.text.size()));
    }
    const pdf::SourceKeywords* kept = mapped.Keywords();
    ASSERT_NE(kept, nullptr);
    const std::string_view now = mapped.view();
    for (const std::string_view keyword : pdf::SourceKeywords::kKeywords) {
        std::vector<size_t> searched;
        for (size_t at = now.find(keyword); at != std::string_view::npos; at = now.find(keyword, at + 1))
            searched.push_back(at);
        const pdf::KeywordPlaces places = kept->Places(now, keyword);
        std::vector<size_t> found;
        for (size_t at = places.First(); at != std::string_view::npos; at = places.First(at + 1))
            found.push_back(at);
        EXPECT_EQ(found, searched) << keyword;
    }
    pdf::FileBuffer expanded;
    expanded.Allocate(10);
    mapped.Replace(std::move(expanded));
    EXPECT_EQ(mapped.Keywords(), nullptr);
}

TEST(SourceMapping, ReleasedPagesReadTheSameAndKeepTheirPatches)
{
    const fixture::TempDir dir;
    const fs::path source = dir / "source.pdf";
    const std::string bytes = Pattern(256 << 10);
    fixture::WriteFile(source, bytes);
    const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    // The kilobytes of the mapping the process holds, from its own map.
    const auto resident = [](const pdf::SourceBytes& mapped) {
        std::ifstream maps("/proc/self/smaps");
        char start[32];
        std::snprintf(start, sizeof start, "%lx-", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(mapped.data())));
        bool inMapping = false;
        for (std::string line; std::getline(maps, line);) {
            if (line.find('-') != std::string::npos && line.find(' ') > line.find('-'))
                inMapping = line.starts_with(start);
            if (inMapping && line.starts_with("Rss:"))
                return std::stol(line.substr(4));
        }
        ADD_FAILURE() << "no mapping at " << start;
        return 0L;
    };
    struct Case {
        const char* name;
        std::vector<std::pair<size_t, size_t>> patches;
        size_t begin, end;
    };
    // Patches inside a page, across two pages' border, at the range's ends,
    // none at all; ranges that start and end within pages.
    for (const Case& c : {Case{"none", {}, 0, 256 << 10}, Case{"inside", {{9000, 10}}, 100, 200000},
                          Case{"across", {{2 * page - 3, 6}, {40000, 1}}, 0, 256 << 10},
                          Case{"at the ends", {{0, 1}, {(256 << 10) - 1, 1}}, 0, 256 << 10}}) {
        SCOPED_TRACE(c.name);
        pdf::SourceBytes mapped;
        ASSERT_TRUE(mapped.Map(source, kAnySize));
        std::string expected = bytes;
        for (const auto& [at, length] : c.patches) {
            char* patch = mapped.PatchAt(at, length);
            for (size_t i = 0; i < length; ++i)
                patch[i] = expected[at + i] = '#';
        }
        ASSERT_TRUE(mapped.view() == expected);
        const auto before = resident(mapped);
        mapped.ReleasePages(c.begin, c.end);
        // Pages are handed back (the file's own ones at least) ...
        EXPECT_LT(resident(mapped), before);
        // ... and read the same again, patches and all.
        EXPECT_TRUE(mapped.view() == expected);
    }
}

TEST(SourceMapping, LargeSourcesLoadSideBySideAsTheyWouldOneAfterTheOther)
{
    const fixture::TempDir dir;
    // Past the size from which the passes take threads, with object streams
    // to expand and a cross-reference stream that survives.
    fixture::PdfSpec spec;
    spec.pages = 3;
    spec.objectStreams = true;
    spec.images = {fixture::Image(fixture::ImageKind::Rgb, 1800, 1800)};
    const fixture::PdfFile file = fixture::BuildPdf(spec);
    ASSERT_GT(file.bytes.size(), pdf::kSideBySideSource);
    fixture::WriteFile(dir / "source.pdf", file.bytes);

    cpu_set_t all;
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    fixture::RunningScope running;
    for (const auto& [name, repair] : fixture::kRepairModes) {
        SCOPED_TRACE(name);
        ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
        const bool alone = repair(dir / "source.pdf", dir / "alone.pdf");
        ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
        ASSERT_TRUE(alone);
        ASSERT_TRUE(repair(dir / "source.pdf", dir / "side-by-side.pdf"));
        EXPECT_TRUE(fixture::ReadFile(dir / "alone.pdf") == fixture::ReadFile(dir / "side-by-side.pdf"));
    }
}
