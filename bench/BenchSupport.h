#pragma once
// What every benchmark shares: the generated files it works on (made once per
// process in a temporary folder, never committed) and the peak memory of one
// run of the measured work.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace bench {

// A file of about `megabytes` MB: four text pages and one 1 MiB RGB image per
// MB. Damaged files have their cross-reference section and page-tree root
// blanked, as a repair would meet them.
const std::filesystem::path& SizedPdf(int megabytes, bool damaged);
// A text-only file of `pages` pages under a tree of nodes with `fanout` kids
// (0: one flat node), damaged the same way when asked.
const std::filesystem::path& PagesPdf(int pages, int fanout, bool damaged);
// A file of about `megabytes` MB made mostly of one uncompressed content
// stream of 74-byte text lines (four pages), damaged the same way when asked.
const std::filesystem::path& TextLinesPdf(int megabytes, bool damaged);
// A fresh path in the shared temporary folder, for outputs.
std::filesystem::path OutputPath(const std::string& name);

// Sizes in MB every sized benchmark runs on: 1, 50 and 100, and 1000 when
// PAGEWRIGHT_BENCH_1GB=1 is set (about 10 GB of disk traffic per case).
void AddSizes(benchmark::internal::Benchmark* b);
// Page counts every page benchmark runs on: 50 000 and 100 000.
void AddPageCounts(benchmark::internal::Benchmark* b);

// Bytes of resident memory that `work` adds at its peak: it runs once in a
// forked child, which returns its free heap to the system and resets its
// high-water mark first, so neither the parent's data nor its cached heap
// counts. Measured once per `key` per process; negative when it failed.
int64_t PeakMemory(const std::string& key, const std::function<void()>& work);

// Throughput from the source size, with "MB", "peak_MB" and "peak_x_source"
// counters.
void ReportFile(benchmark::State& state, const std::filesystem::path& source, int64_t peakBytes);

}  // namespace bench
