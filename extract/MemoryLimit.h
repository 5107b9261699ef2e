#pragma once
// One memory allowance for everything the PDF library allocates in this
// process, shared by every session's context on whatever thread it runs. A
// damaged file may claim any size for an image, a glyph or a table; past the
// allowance the allocation fails, the library raises its out-of-memory error
// (or gives up on that part quietly), and only the page or image being made
// fails.
#include "extract/RefusalWatch.h"

#include <mupdf/fitz.h>

#include <cstddef>

namespace extract {

// The allowance in MB, read once when first needed; without it a quarter of
// the physical memory is allowed.
constexpr const char* kMemoryLimitVariable = "PAGEWRIGHT_MEMORY_LIMIT_MB";

// No single block may be larger than the largest page raster (1 GiB of
// RGBA): a damaged glyph or table asking for more fails at once instead of
// being drawn or filled for minutes.
constexpr size_t kMaxLibraryBlock = size_t{1} << 30;

// The allowance in bytes.
size_t LibraryMemoryLimit();
// Sets the allowance (tests, the fuzzer); 0 returns to the default above.
void SetLibraryMemoryLimit(size_t bytes);
// Bytes held by the library right now.
size_t LibraryMemoryInUse();

// An allocator for one context: thread-safe, bounded by the allowance, and
// reporting refusals to `watch`, which must outlive the context.
fz_alloc_context LimitedAllocator(RefusalWatch& watch);

}  // namespace extract
