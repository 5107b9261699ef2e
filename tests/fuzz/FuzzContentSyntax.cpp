// One content stream's data through the content stage: whatever the bytes,
// it ends, stays in bounds, and what it writes reads whole when read again.
#include "pdf/syntax/ContentSyntax.h"
#include "runstate/RecoveryJob.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ProcessRunningFlag() = 1;
    if (const auto mended = pdf::ContentMended({reinterpret_cast<const char*>(data), size})) {
        if (pdf::ContentMended(*mended))
            std::abort();
    }
    return 0;
}
