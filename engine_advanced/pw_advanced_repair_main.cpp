// pw-advanced-repair: a developer tool that runs the Advanced engine on one
// file, for benchmarks and corpus evaluation. Not part of the product.
//
//   pw-advanced-repair SOURCE.pdf OUTPUT.pdf
//
// Exit status 0 when the engine reports success, 1 when it fails, 2 on misuse.
#include "engine_advanced/CAdvancedRebuildCls.h"
#include "runstate/RecoveryJob.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SOURCE.pdf OUTPUT.pdf\n", argv[0]);
        return 2;
    }
    ProcessRunningFlag().store(1);
    CAdvancedRebuildCls engine;
    const int result = engine.Run(argv[1], argv[2]);
    ProcessRunningFlag().store(0);
    std::printf("%s: %s\n", argv[1], result == 1 ? "rebuilt" : "failed");
    return result == 1 ? 0 : 1;
}
