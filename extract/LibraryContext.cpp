#include "extract/LibraryContext.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace extract {
namespace {

std::mutex& ContextMutex()
{
    static std::mutex mutex;
    return mutex;
}

void DiscardMessage(void*, const char*) {}

// The library's locks, one set for every context: it guards what a
// context's own parts share with these. Contexts only wait on each other
// briefly.
std::mutex g_libraryLocks[FZ_LOCK_MAX];

void LockLibrary(void*, int lock)
{
    g_libraryLocks[lock].lock();
}

void UnlockLibrary(void*, int lock)
{
    g_libraryLocks[lock].unlock();
}

const fz_locks_context kLibraryLocks{nullptr, LockLibrary, UnlockLibrary};

}  // namespace

fz_context* NewSessionContext(RefusalWatch& watch, size_t storeBytes)
{
    const fz_alloc_context allocator = LimitedAllocator(watch);
    std::lock_guard<std::mutex> lock(ContextMutex());
    return fz_new_context(&allocator, &kLibraryLocks, storeBytes);
}

void DropSessionContext(fz_context* ctx)
{
    std::lock_guard<std::mutex> lock(ContextMutex());
    fz_drop_context(ctx);
}

void SetLibraryMessageCallbacks(fz_context* ctx, bool shown)
{
    fz_set_warning_callback(ctx, shown ? fz_default_warning_callback : DiscardMessage, nullptr);
    fz_set_error_callback(ctx, shown ? fz_default_error_callback : DiscardMessage, nullptr);
}

void EndOfPage(fz_context* ctx)
{
    // Every context's store answers only its own refusals, so a context
    // that kept its cache while the allowance runs short would leave the
    // others less room.
    if (LibraryMemoryInUse() > LibraryMemoryLimit() / 2) {
        fz_purge_glyph_cache(ctx);
        fz_shrink_store(ctx, 50);
    }
    fz_flush_warnings(ctx);
}

int CaughtError(fz_context* ctx)
{
    const int code = fz_caught(ctx);
    return code != FZ_ERROR_NONE ? code : FZ_ERROR_GENERIC;
}

int RaiseError(fz_context* ctx, int code, const char* function, const char* format, ...)
{
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    fz_var(code);
    fz_try(ctx)
        fz_throw(ctx, code, "%s(): %s", function, message);
    fz_catch(ctx)
        return CaughtError(ctx);
    return code;
}

}  // namespace extract
