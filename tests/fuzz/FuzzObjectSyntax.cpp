// One object's text through the syntax stage: whatever the bytes, it ends,
// stays in bounds, and what it writes reads whole when read again. Where the
// fast first check calls the object whole, the tokeniser reads it the same.
#include "pdf/syntax/ObjectSyntax.h"
#include "runstate/RecoveryJob.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ProcessRunningFlag() = 1;
    // An object header first, so that the stage reads the rest as a value.
    const std::string text = "4 0 obj\n" + std::string(reinterpret_cast<const char*>(data), size);
    if (const auto mended = pdf::SyntaxMended(text)) {
        if (pdf::SyntaxMended(*mended))
            std::abort();
    }
    if (const auto fast = pdf::WholeShape(text, false)) {
        if (pdf::WholeShape(text, true) != fast)
            std::abort();
    }
    return 0;
}
