// Extraction speed: the PNG writer on an A4 raster, one page rendered at
// 72 dpi, one large image decoded and written, and the preview's whole round
// (open, every page rendered, every image and the text extracted) on
// generated files of several sizes and of many pages.
#include "bench/BenchSupport.h"
#include "extract/CPDFMgmtcls.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"

#include <benchmark/benchmark.h>
#include <mupdf/fitz.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <random>

namespace {

// An A4 page with text and four images, one of them 1024 x 1024.
struct Document {
    fixture::TempDir dir;
    fixture::PdfFile file;
    Document()
    {
        fixture::PdfSpec spec;
        spec.mediaBox = "[0 0 595 842]";
        spec.images = {fixture::Image(fixture::ImageKind::Rgb, 1024, 1024, true),
                       fixture::Image(fixture::ImageKind::Gray, 300, 200, true),
                       fixture::Image(fixture::ImageKind::Cmyk, 200, 200, true),
                       fixture::Image(fixture::ImageKind::Mask, 400, 400)};
        file = fixture::BuildPdf(spec);
        fixture::WriteFile(dir / "doc.pdf", file.bytes);
    }
};

const Document& TheDocument()
{
    static const Document document;
    return document;
}

void WritePng(benchmark::State& state)
{
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    fz_pixmap* pixmap = fz_new_pixmap(ctx, fz_device_rgb(ctx), 595, 842, nullptr, 1);
    std::mt19937 random(1);
    // Half noise, half flat: neither best nor worst case for the compressor.
    const size_t size = static_cast<size_t>(pixmap->stride) * pixmap->h;
    for (size_t i = 0; i < size; ++i)
        pixmap->samples[i] = i < size / 2 ? static_cast<unsigned char>(random()) : 200;
    fixture::TempDir dir;
    for (auto _ : state)
        benchmark::DoNotOptimize(CPDFMgmtcls::write_png(ctx, pixmap, dir / "a4.png", true));
    fz_drop_pixmap(ctx, pixmap);
    fz_drop_context(ctx);
}

void RenderPage(benchmark::State& state)
{
    const Document& document = TheDocument();
    CPDFMgmtcls session;
    session.OpenDocument(document.dir / "doc.pdf");
    for (auto _ : state)
        benchmark::DoNotOptimize(session.RenderPage(1, document.dir / "page.png"));
}

// The "extracting image" lines go nowhere while it lives.
class SilencedStdout {
public:
    SilencedStdout()
    {
        std::fflush(stdout);
        m_saved = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~SilencedStdout()
    {
        std::fflush(stdout);
        dup2(m_saved, 1);
        close(m_saved);
    }
    SilencedStdout(const SilencedStdout&) = delete;
    SilencedStdout& operator=(const SilencedStdout&) = delete;

private:
    int m_saved = -1;
};

void ExtractLargeImage(benchmark::State& state)
{
    const Document& document = TheDocument();
    CPDFMgmtcls session;
    session.OpenDocument(document.dir / "doc.pdf");
    const SilencedStdout silenced;
    for (auto _ : state)
        benchmark::DoNotOptimize(session.ExtractImage(document.file.images[0], document.dir / "image.png"));
}

// What the preview does with a rebuilt file, and the text export after it.
bool OpenRenderExtract(const std::filesystem::path& source)
{
    const std::filesystem::path png = bench::OutputPath("tmp.png");
    CPDFMgmtcls session;
    session.SetLibraryMessages(false);
    if (!session.OpenDocument(source))
        return false;
    bool done = true;
    for (int page = 1; page <= session.GetPageCount(); ++page)
        done = session.RenderPage(page, png) && done;
    for (int number = 1; number < session.GetObjectCount(); ++number)
        if (session.IsImageObject(number))
            done = session.ExtractImage(number, png) && done;
    return session.ExtractText(bench::OutputPath("text.txt")) && done;
}

void OpenRenderExtractFile(benchmark::State& state, const std::filesystem::path& source)
{
    const SilencedStdout silenced;
    const int64_t peak = bench::PeakMemory("extract " + source.string(), [&] { OpenRenderExtract(source); });
    for (auto _ : state)
        if (!OpenRenderExtract(source))
            state.SkipWithError("open, render or extraction failed");
    bench::ReportFile(state, source, peak);
}

void BM_OpenRenderExtract(benchmark::State& state)
{
    OpenRenderExtractFile(state, bench::SizedPdf(static_cast<int>(state.range(0)), false));
}

void BM_OpenRenderExtractPages(benchmark::State& state)
{
    OpenRenderExtractFile(state, bench::PagesPdf(static_cast<int>(state.range(0)), 16, false));
}

}  // namespace

BENCHMARK(WritePng)->Unit(benchmark::kMillisecond);
BENCHMARK(RenderPage)->Unit(benchmark::kMillisecond);
BENCHMARK(ExtractLargeImage)->Unit(benchmark::kMillisecond);
// Argument: source size in MB, or page count (nodes of 16 kids); undamaged
// sources, as a repair leaves them.
BENCHMARK(BM_OpenRenderExtract)->Apply(bench::AddSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenRenderExtractPages)->Apply(bench::AddPageCounts)->Unit(benchmark::kMillisecond);
