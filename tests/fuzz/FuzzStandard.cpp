// Scan, the repaired write and the fallback on one engine, as the preview does.
#include "engine_standard/CVarkelAdvanceModeRecCls.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    CVarkelAdvanceModeRecCls engine;
    if (engine.ScanPdfObjects(input.Source()))
        engine.WriteRepairedPdf(input.Output("repaired.pdf"), input.Source());
    engine.WriteFallbackPdf(input.Output("fallback.pdf"), input.Source());
    return 0;
}
