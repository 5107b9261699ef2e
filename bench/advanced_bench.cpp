// Advanced rebuild of a generated 100 000-page file, whole and with its
// cross-reference table and page-tree root blanked, with a notify window
// that takes every progress message as a page would.
#include "engine_advanced/CAdvancedRebuildCls.h"
#include "jobs/RecoveryJob.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

constexpr int kPages = 100000;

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

// Built once per process; the folder goes when the process ends.
const fixture::TempDir& Folder()
{
    static fixture::TempDir dir;
    return dir;
}

std::filesystem::path GeneratedFile(bool damaged, int fanout)
{
    const std::string name = std::string(damaged ? "damaged" : "whole") + "-" + std::to_string(fanout) + ".pdf";
    const std::filesystem::path file = Folder() / name;
    if (!std::filesystem::exists(file)) {
        fixture::PdfSpec spec;
        spec.pages = kPages;
        spec.nodeFanout = fanout;
        fixture::PdfFile pdf = fixture::BuildPdf(spec);
        if (damaged) {
            fixture::BlankXref(pdf);
            fixture::BlankObject(pdf, pdf.rootNode);
        }
        fixture::WriteFile(file, pdf.bytes);
    }
    return file;
}

void Rebuild(benchmark::State& state, bool damaged)
{
    const int fanout = static_cast<int>(state.range(0));
    const std::filesystem::path source = GeneratedFile(damaged, fanout);
    const std::filesystem::path output = Folder() / "rebuilt.pdf";
    const auto size = static_cast<int64_t>(std::filesystem::file_size(source));
    ProcessRunningFlag().store(1);
    CountingNotify notify;
    for (auto _ : state) {
        CAdvancedRebuildCls engine;
        engine.m_pNotifyWnd = &notify;
        if (engine.Run(source, output) != 1)
            state.SkipWithError("rebuild failed");
    }
    ProcessRunningFlag().store(0);
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["pages"] = kPages;
    state.counters["MB"] = static_cast<double>(size) / 1e6;
    state.counters["messages"] = static_cast<double>(notify.messages) / static_cast<double>(state.iterations());
}

void BM_AdvancedRebuildWhole(benchmark::State& state) { Rebuild(state, false); }
void BM_AdvancedRebuildDamaged(benchmark::State& state) { Rebuild(state, true); }

// Argument: node fan-out of the source tree (0 is one flat node).
BENCHMARK(BM_AdvancedRebuildWhole)->Arg(0)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AdvancedRebuildDamaged)->Arg(0)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
