// Advanced rebuild of generated files: damaged files of several sizes (mostly
// images, or mostly text lines), and files of many pages, whole and with
// their cross-reference table and page-tree root blanked, with a notify
// window that takes every progress message as a page would.
#include "bench/BenchSupport.h"
#include "engine_advanced/CAdvancedRebuildCls.h"
#include "runstate/RecoveryJob.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

class CountingNotify : public NotifyWindow {
public:
    void SendMessage(uint32_t, uint64_t wParam, int64_t) override
    {
        ++messages;
        last = wParam;
    }
    uint64_t messages = 0;
    uint64_t last = 0;
};

void Rebuild(benchmark::State& state, const std::filesystem::path& source)
{
    const std::filesystem::path output = bench::OutputPath("advanced.pdf");
    ProcessRunningFlag().store(1);
    CountingNotify notify;
    const int64_t peak = bench::PeakMemory("advanced " + source.string(), [&] {
        CAdvancedRebuildCls engine;
        engine.m_pNotifyWnd = &notify;
        engine.Run(source, output);
    });
    notify.messages = 0;
    for (auto _ : state) {
        CAdvancedRebuildCls engine;
        engine.m_pNotifyWnd = &notify;
        if (engine.Run(source, output) != 1)
            state.SkipWithError("rebuild failed");
    }
    ProcessRunningFlag().store(0);
    bench::ReportFile(state, source, peak);
    state.counters["messages"] = static_cast<double>(notify.messages) / static_cast<double>(state.iterations());
}

void BM_AdvancedRebuild(benchmark::State& state)
{
    Rebuild(state, bench::SizedPdf(static_cast<int>(state.range(0)), true));
}

void BM_AdvancedRebuildTextLines(benchmark::State& state)
{
    Rebuild(state, bench::TextLinesPdf(static_cast<int>(state.range(0)), true));
}

void BM_AdvancedRebuildWholePages(benchmark::State& state)
{
    Rebuild(state, bench::PagesPdf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), false));
}

void BM_AdvancedRebuildDamagedPages(benchmark::State& state)
{
    Rebuild(state, bench::PagesPdf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), true));
}

void PagesAndFanouts(benchmark::internal::Benchmark* b)
{
    for (int fanout : {0, 16}) {
        b->Args({50000, fanout});
        b->Args({100000, fanout});
    }
}

// Arguments: source size in MB; or page count and node fan-out of the
// source tree (0 is one flat node).
BENCHMARK(BM_AdvancedRebuild)->Apply(bench::AddSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdvancedRebuildTextLines)->Apply(bench::AddSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdvancedRebuildWholePages)->Apply(PagesAndFanouts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdvancedRebuildDamagedPages)->Apply(PagesAndFanouts)->Unit(benchmark::kMillisecond);

}  // namespace
