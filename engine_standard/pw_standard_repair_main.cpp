// pw-standard-repair: a developer tool that runs the Standard engine on one
// file, for evaluation scripts. Not the user's command-line tool.
//   pw-standard-repair [--fallback] SOURCE OUTPUT
// Exit status: 0 written, 1 the engine failed, 2 usage.
#include "engine_standard/CVarkelAdvanceModeRecCls.h"
#include "runstate/RecoveryJob.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    const bool fallback = argc == 4 && std::strcmp(argv[1], "--fallback") == 0;
    if (argc != 3 && !fallback) {
        std::fprintf(stderr, "usage: %s [--fallback] SOURCE OUTPUT\n", argv[0]);
        return 2;
    }
    const char* source = argv[argc - 2];
    const char* output = argv[argc - 1];
    ProcessRunningFlag().store(1);
    CVarkelAdvanceModeRecCls engine;
    const bool scanned = engine.ScanPdfObjects(source);
    if (!scanned && !fallback) {
        std::fprintf(stderr, "%s: no object found\n", source);
        return 1;
    }
    const bool written = fallback ? engine.WriteFallbackPdf(output, source) : engine.WriteRepairedPdf(output, source);
    if (!written) {
        std::fprintf(stderr, "%s: cannot write %s\n", source, output);
        return 1;
    }
    return 0;
}
