// The Standard engine: the whole-file scan alone, and the repaired-file write
// after a scan (the scan untimed), on generated damaged files of several sizes
// (mostly images, or mostly text lines) and on files of many small page
// objects.
#include "bench/BenchSupport.h"
#include "engine_standard/CVarkelAdvanceModeRecCls.h"
#include "runstate/RecoveryJob.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace {

void Scan(benchmark::State& state, const std::filesystem::path& source)
{
    ProcessRunningFlag().store(1);
    const int64_t peak = bench::PeakMemory("scan " + source.string(), [&] {
        CVarkelAdvanceModeRecCls engine;
        engine.ScanPdfObjects(source);
    });
    size_t objects = 0;
    for (auto _ : state) {
        CVarkelAdvanceModeRecCls engine;
        if (!engine.ScanPdfObjects(source))
            state.SkipWithError("scan failed");
        objects = engine.m_objectsInFileOrder.size();
    }
    bench::ReportFile(state, source, peak);
    state.counters["objects"] = static_cast<double>(objects);
}

// Peak memory covers the scan and the write: what one repair needs.
void Write(benchmark::State& state, const std::filesystem::path& source)
{
    ProcessRunningFlag().store(1);
    const std::filesystem::path output = bench::OutputPath("standard.pdf");
    const int64_t peak = bench::PeakMemory("repair " + source.string(), [&] {
        CVarkelAdvanceModeRecCls engine;
        if (engine.ScanPdfObjects(source))
            engine.WriteRepairedPdf(output, source);
    });
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<CVarkelAdvanceModeRecCls>();
        const bool scanned = engine->ScanPdfObjects(source);
        state.ResumeTiming();
        if (!scanned || !engine->WriteRepairedPdf(output, source))
            state.SkipWithError("repair failed");
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
    bench::ReportFile(state, source, peak);
}

void BM_StandardScan(benchmark::State& state)
{
    Scan(state, bench::SizedPdf(static_cast<int>(state.range(0)), true));
}

void BM_StandardScanTextLines(benchmark::State& state)
{
    Scan(state, bench::TextLinesPdf(static_cast<int>(state.range(0)), true));
}

void BM_StandardScanPages(benchmark::State& state)
{
    Scan(state, bench::PagesPdf(static_cast<int>(state.range(0)), 16, true));
}

void BM_StandardWrite(benchmark::State& state)
{
    Write(state, bench::SizedPdf(static_cast<int>(state.range(0)), true));
}

void BM_StandardWriteTextLines(benchmark::State& state)
{
    Write(state, bench::TextLinesPdf(static_cast<int>(state.range(0)), true));
}

void BM_StandardWritePages(benchmark::State& state)
{
    Write(state, bench::PagesPdf(static_cast<int>(state.range(0)), 16, true));
}

// Argument: source size in MB, or page count (nodes of 16 kids).
BENCHMARK(BM_StandardScan)->Apply(bench::AddSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandardScanTextLines)->Apply(bench::AddSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandardScanPages)->Apply(bench::AddPageCounts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandardWrite)->Apply(bench::AddSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandardWriteTextLines)->Apply(bench::AddSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandardWritePages)->Apply(bench::AddPageCounts)->Unit(benchmark::kMillisecond);

}  // namespace
