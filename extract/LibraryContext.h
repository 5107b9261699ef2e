#pragma once
// The session's MuPDF context: creation and release one at a time (two
// contexts created at once race inside the library), where its messages go,
// its caches between pages, and errors raised and caught the library's way.
#include "extract/MemoryLimit.h"

#include <mupdf/fitz.h>

namespace extract {

// A fresh context with a store of `storeBytes` on the bounded allocator (the
// context keeps a copy of it), or nullptr when out of memory. Refusals go to
// `watch`, which must outlive the context. Contexts share nothing of the
// library but the one memory allowance: threads that draw side by side
// each use one of their own, as the library's shared font and glyph caches
// are not all guarded against use from several threads.
fz_context* NewSessionContext(RefusalWatch& watch, size_t storeBytes = FZ_STORE_DEFAULT);
void DropSessionContext(fz_context* ctx);

// Warnings and errors to standard error (shown) or nowhere. No user pointer
// is kept, so nothing on the context can outlive what it points at.
void SetLibraryMessageCallbacks(fz_context* ctx, bool shown);

// After each page drawn: the library's caches (fonts, glyphs, decoded
// images) stay for the next page while the process holds less than half its
// memory allowance; past that, this context gives back its glyphs and half
// its store. Flushes the repeated-warning line.
void EndOfPage(fz_context* ctx);

// The code of the error just caught; never 0.
int CaughtError(fz_context* ctx);

// Raises "function(): message" through the context's error reporting and
// returns its code. Call outside any fz_try of the caller.
int RaiseError(fz_context* ctx, int code, const char* function, const char* format, ...) FZ_PRINTFLIKE(4, 5);

}  // namespace extract
