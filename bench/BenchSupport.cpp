/*
 * Generates the PDF files the benchmarks read, keeps them in one temporary folder, and measures
 * the memory and throughput of a run. The functions that offer a file describe it in a PdfSpec and
 * name it after their arguments; Generated() builds it on first request and afterwards returns the
 * stored path. Callers take PeakMemory() before their timed loop and pass the result to
 * ReportFile().
 */
#include "bench/BenchSupport.h"

#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>

namespace bench {
namespace {

// 591 x 591 RGB samples: 1 047 843 bytes, about 1 MiB per image.
constexpr int kImageSide = 591;

const fixture::TempDir& Folder()
{
    static const fixture::TempDir dir;
    return dir;
}

// The name is the only cache key, so it must spell out every argument that shapes the file.
// References into a std::map survive later insertions, so a returned path stays valid.
const std::filesystem::path& Generated(const std::string& name, fixture::PdfSpec spec, bool damaged)
{
    static std::map<std::string, std::filesystem::path> made;
    std::filesystem::path& file = made[name];
    if (file.empty()) {
        fixture::PdfFile pdf = fixture::BuildPdf(spec);
        if (damaged) {
            fixture::BlankXref(pdf);
            fixture::BlankObject(pdf, pdf.rootNode);
        }
        file = Folder() / name;
        fixture::WriteFile(file, pdf.bytes);
    }
    return file;
}

// "VmRSS:  1234 kB" -> bytes, from /proc/self/status.
int64_t StatusBytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, field.size() + 1, field + ":") == 0)
            return std::atoll(line.c_str() + field.size() + 1) * 1024;
    return -1;
}

}  // namespace

const std::filesystem::path& SizedPdf(int megabytes, bool damaged)
{
    fixture::PdfSpec spec;
    spec.pages = 4 * megabytes;
    spec.images.assign(megabytes, fixture::Image(fixture::ImageKind::Rgb, kImageSide, kImageSide, false));
    return Generated(std::to_string(megabytes) + "mb" + (damaged ? "-damaged" : "") + ".pdf", spec, damaged);
}

const std::filesystem::path& PagesPdf(int pages, int fanout, bool damaged)
{
    fixture::PdfSpec spec;
    spec.pages = pages;
    spec.nodeFanout = fanout;
    return Generated(std::to_string(pages) + "p-" + std::to_string(fanout) + (damaged ? "-damaged" : "") + ".pdf",
                     spec, damaged);
}

const std::filesystem::path& TextLinesPdf(int megabytes, bool damaged)
{
    fixture::PdfSpec spec;
    spec.pages = 4;
    // The cast comes before the shift, so the size is computed in size_t, not int: 100 gives
    // 104,857,600.
    spec.pageContentAt[0] = fixture::TextLines(static_cast<size_t>(megabytes) << 20);
    return Generated(std::to_string(megabytes) + "mb-lines" + (damaged ? "-damaged" : "") + ".pdf", spec, damaged);
}

std::filesystem::path OutputPath(const std::string& name)
{
    return Folder() / name;
}

void AddSizes(benchmark::internal::Benchmark* b)
{
    b->Arg(1)->Arg(50)->Arg(100);
    const char* large = std::getenv("PAGEWRIGHT_BENCH_1GB");
    if (large != nullptr && std::string(large) == "1")
        b->Arg(1000);
}

void AddPageCounts(benchmark::internal::Benchmark* b)
{
    b->Arg(50000)->Arg(100000);
}

int64_t PeakMemory(const std::string& key, const std::function<void()>& work)
{
    static std::map<std::string, int64_t> measured;
    // Google Benchmark may call a benchmark function several times while settling its iteration
    // count; the extra run happens only once per key, and a failure is remembered too.
    if (const auto found = measured.find(key); found != measured.end())
        return found->second;
    int channel[2];
    if (::pipe(channel) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        ::malloc_trim(0);
        // 5 resets the high-water mark to the present resident size.
        std::ofstream("/proc/self/clear_refs") << "5";
        const int64_t before = StatusBytes("VmRSS");
        work();
        const int64_t peak = StatusBytes("VmHWM");
        // A resident size of 100 MB before the work and a peak of 340 MB report 240 MB.
        const int64_t added = before < 0 || peak < 0 ? -1 : peak - before;
        // The child leaves through _exit, so it does not run the destructors of statics it shares
        // with the parent, such as Folder().
        const bool sent = ::write(channel[1], &added, sizeof added) == sizeof added;
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    int64_t added = -1;
    // The parent has closed its own write end, so a child that dies early gives end of file here
    // instead of an endless wait.
    if (child < 0 || ::read(channel[0], &added, sizeof added) != sizeof added)
        added = -1;
    ::close(channel[0]);
    if (child > 0)
        ::waitpid(child, nullptr, 0);
    measured[key] = added;
    return added;
}

void ReportFile(benchmark::State& state, const std::filesystem::path& source, int64_t peakBytes)
{
    const auto size = static_cast<int64_t>(std::filesystem::file_size(source));
    // The library divides by elapsed time, so this is the total over all iterations.
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["MB"] = static_cast<double>(size) / 1e6;
    state.counters["peak_MB"] = static_cast<double>(peakBytes) / 1e6;
    state.counters["peak_x_source"] = static_cast<double>(peakBytes) / static_cast<double>(size);
}

}  // namespace bench
