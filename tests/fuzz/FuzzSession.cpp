// The document session over what the engines write: open, render a few
// pages, extract a few images, as the preview listing does. The library's
// allowance is low and every raster small, so that an input claiming a huge
// page, image or table fails at once, as it does for the user, instead of
// making the fuzzer run out of memory or time.
#include "engine_advanced/CAdvancedRebuildCls.h"
#include "engine_standard/CVarkelAdvanceModeRecCls.h"
#include "extract/CPDFMgmtcls.h"
#include "extract/MemoryLimit.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

constexpr int kMaxPages = 3;
constexpr int kMaxImages = 4;
constexpr size_t kLibraryAllowance = size_t{256} << 20;
constexpr int64_t kMaxPixels = 2000 * 2000;

void ListDocument(const std::filesystem::path& pdf, const FuzzInput& input)
{
    CPDFMgmtcls session;
    session.SetLibraryMessages(false);
    session.SetMaxPixels(kMaxPixels);
    if (session.OpenDocument(pdf) && session.GetObjectCount() > 0) {
        for (int page = 1; page <= std::min(session.GetPageCount(), kMaxPages); ++page)
            session.RenderPage(page, input.Output("page.png"));
        int images = 0;
        for (int number = 0; number < session.GetObjectCount() && images < kMaxImages; ++number)
            if (session.IsImageObject(number)) {
                session.ExtractImage(number, input.Output("image.png"));
                ++images;
            }
    }
    session.CloseDocument();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    extract::SetLibraryMemoryLimit(kLibraryAllowance);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    {
        CVarkelAdvanceModeRecCls engine;
        if (engine.ScanPdfObjects(input.Source()) && engine.WriteRepairedPdf(input.Output("standard.pdf"), input.Source()))
            ListDocument(input.Output("standard.pdf"), input);
    }
    CAdvancedRebuildCls engine;
    if (engine.Run(input.Source(), input.Output("advanced.pdf")) != 0)
        ListDocument(input.Output("advanced.pdf"), input);
    return 0;
}
