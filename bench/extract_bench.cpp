// Extraction speed: the PNG writer on an A4 raster, one page rendered at
// 72 dpi, and one large image decoded and written, as the preview does them.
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

void ExtractLargeImage(benchmark::State& state)
{
    const Document& document = TheDocument();
    CPDFMgmtcls session;
    session.OpenDocument(document.dir / "doc.pdf");
    // The "extracting image" lines go nowhere while the benchmark runs.
    std::fflush(stdout);
    const int saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(session.ExtractImage(document.file.images[0], document.dir / "image.png"));
    std::fflush(stdout);
    dup2(saved, 1);
    close(null);
    close(saved);
}

}  // namespace

BENCHMARK(WritePng)->Unit(benchmark::kMillisecond);
BENCHMARK(RenderPage)->Unit(benchmark::kMillisecond);
BENCHMARK(ExtractLargeImage)->Unit(benchmark::kMillisecond);
