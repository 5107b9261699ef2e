/*
 * Runs the advanced rebuild on each input with a new engine and ignores its result, since refusing
 * a file is no failure.
 */
#include "engine_advanced/CAdvancedRebuildCls.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    CAdvancedRebuildCls engine;
    engine.Run(input.Source(), input.Output("advanced.pdf"));
    return 0;
}
