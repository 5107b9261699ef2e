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

// One set of locks for every context: a clone shares its base's caches, and
// the library guards them with these. Unrelated contexts sharing the set
// only wait on each other briefly.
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

fz_context* NewSessionContext(RefusalWatch& watch)
{
    const fz_alloc_context allocator = LimitedAllocator(watch);
    std::lock_guard<std::mutex> lock(ContextMutex());
    return fz_new_context(&allocator, &kLibraryLocks, FZ_STORE_DEFAULT);
}

fz_context* CloneSessionContext(fz_context* base, RefusalWatch& watch)
{
    std::lock_guard<std::mutex> lock(ContextMutex());
    fz_context* clone = fz_clone_context(base);
    // The clone copies its base's allocator; every block carries its own
    // size, so only where refusals are reported changes.
    if (clone)
        clone->alloc = LimitedAllocator(watch);
    return clone;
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
