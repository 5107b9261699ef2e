// Whole-file scan speed of the Standard engine on generated files of about
// 100 MB: one with large image streams, one with many small objects.
#include "engine_standard/CVarkelAdvanceModeRecCls.h"
#include "jobs/RecoveryJob.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

// Also the floor that GeneratedFile pads each file up to; a file that comes out larger is left as
// it is.
constexpr size_t kTargetSize = 100u * 1000 * 1000;

// Built once per process; the folder goes when the process ends.
const std::filesystem::path& GeneratedFile(bool smallObjects)
{
    static fixture::TempDir dir;
    static std::filesystem::path files[2];
    std::filesystem::path& file = files[smallObjects ? 1 : 0];
    // An empty path marks a variant not built yet, so each file is generated on first use and a
    // filtered run builds only what it needs.
    if (file.empty()) {
        fixture::PdfSpec spec;
        if (smallObjects) {
            spec.pages = 250000;
            spec.nodeFanout = 16;
        } else {
            spec.pages = 100;
            // At three bytes a pixel, 256 x 128 gives 98,304 bytes an image, so 1020 images come
            // to about 100.3 MB, just past the target.
            spec.images.assign(1020, fixture::ImageSpec{fixture::ImageKind::Rgb, 256, 128, false, {}, {}});
        }
        std::string bytes = fixture::BuildPdf(spec).bytes;
        // The spaces go after the last byte, so the offsets of everything already in the file stay
        // valid.
        if (bytes.size() < kTargetSize)
            bytes = fixture::InsertBytes(bytes, bytes.size(), std::string(kTargetSize - bytes.size(), ' '));
        file = dir / (smallObjects ? "small-objects.pdf" : "images.pdf");
        fixture::WriteFile(file, bytes);
    }
    return file;
}

void ScanFile(benchmark::State& state, bool smallObjects)
{
    const std::filesystem::path& file = GeneratedFile(smallObjects);
    const auto size = static_cast<int64_t>(std::filesystem::file_size(file));
    ProcessRunningFlag().store(1);
    size_t objects = 0;
    for (auto _ : state) {
        // A new engine for each iteration keeps the objects of one scan out of the next; its
        // construction and destruction are timed with the scan.
        CVarkelAdvanceModeRecCls engine;
        if (!engine.ScanPdfObjects(file))
            state.SkipWithError("scan failed");
        objects = engine.m_objectsInFileOrder.size();
    }
    // Iterations times file size lets the library report a rate in bytes per second.
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["MB"] = static_cast<double>(size) / 1e6;
}

void BM_ScanImagesFile(benchmark::State& state) { ScanFile(state, false); }
void BM_ScanSmallObjectsFile(benchmark::State& state) { ScanFile(state, true); }

BENCHMARK(BM_ScanImagesFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanSmallObjectsFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
