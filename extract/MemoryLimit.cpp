/*
 * Gives MuPDF an allocator that charges each block to one allowance for the whole process and
 * refuses what would exceed it. Allocate and Reallocate reserve bytes in g_inUse before asking the
 * system for them, keep the size in the block's header and tell the context's watch the outcome;
 * Free returns the amount the header names. The limit is the one set by call, else the
 * environment's, else a quarter of physical memory.
 */
#include "extract/MemoryLimit.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace extract {
namespace {

// Each block carries its size in front of it so that a free can give it back
// to the allowance; the header keeps the block's alignment.
struct alignas(std::max_align_t) BlockHeader {
    size_t size;
};

std::atomic<size_t> g_inUse{0};
std::atomic<size_t> g_limit{0};   // 0: the default, resolved on first use

size_t PhysicalMemory()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return size_t{1} << 32;
    return static_cast<size_t>(pages) * static_cast<size_t>(pageSize);
}

// The variable when it holds a positive whole number of MB, else 0.
size_t LimitFromEnvironment()
{
    const char* text = std::getenv(kMemoryLimitVariable);
    // strtoull would accept leading spaces and a minus sign, turning -1 into a huge value, so the
    // first character must be a digit.
    if (!text || *text < '0' || *text > '9')
        return 0;
    char* end = nullptr;
    errno = 0;
    const unsigned long long megabytes = std::strtoull(text, &end, 10);
    // "512" gives 536870912 bytes; "512MB" fails on the leftover text. The last test keeps the
    // shift from overflowing.
    if (errno != 0 || *end != '\0' || megabytes == 0 || megabytes > (SIZE_MAX >> 20))
        return 0;
    return static_cast<size_t>(megabytes) << 20;
}

size_t DefaultLimit()
{
    static const size_t limit = [] {
        const size_t fromEnvironment = LimitFromEnvironment();
        return fromEnvironment != 0 ? fromEnvironment : PhysicalMemory() / 4;
    }();
    return limit;
}

bool Reserve(size_t bytes)
{
    if (bytes > kMaxLibraryBlock)
        return false;
    const size_t limit = LibraryMemoryLimit();
    size_t used = g_inUse.load(std::memory_order_relaxed);
    do {
        // Testing `bytes` first keeps the subtraction from wrapping. With a limit of 100 and 70
        // used, 30 more fit and 31 do not. A failed exchange reloads `used`, and the test runs
        // again.
        if (bytes > limit || used > limit - bytes)
            return false;
    } while (!g_inUse.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
    return true;
}

void Release(size_t bytes)
{
    g_inUse.fetch_sub(bytes, std::memory_order_relaxed);
}

// MuPDF may empty part of its store and retry after a null, so one request can report several
// refusals before a grant.
void* Reported(void* watch, size_t size, void* block)
{
    if (block)
        static_cast<RefusalWatch*>(watch)->Granted(size);
    else
        static_cast<RefusalWatch*>(watch)->Refused(size);
    return block;
}

void* AllocateBlock(size_t size)
{
    if (size > SIZE_MAX - sizeof(BlockHeader) || !Reserve(size))
        return nullptr;
    auto* block = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
    if (!block) {
        Release(size);
        return nullptr;
    }
    block->size = size;
    return block + 1;
}

void* ReallocateBlock(void* old, size_t size)
{
    if (!old)
        return AllocateBlock(size);
    if (size > SIZE_MAX - sizeof(BlockHeader))
        return nullptr;
    BlockHeader* block = static_cast<BlockHeader*>(old) - 1;
    const size_t oldSize = block->size;
    // Only the growth is reserved: going from 50 to 80 bytes takes 30. The block cap is therefore
    // tested here on the full new size.
    if (size > kMaxLibraryBlock || (size > oldSize && !Reserve(size - oldSize)))
        return nullptr;
    auto* moved = static_cast<BlockHeader*>(std::realloc(block, sizeof(BlockHeader) + size));
    // The old block is still valid and charged at oldSize, so just the growth is given back.
    if (!moved) {
        if (size > oldSize)
            Release(size - oldSize);
        return nullptr;
    }
    if (size < oldSize)
        Release(oldSize - size);
    moved->size = size;
    return moved + 1;
}

void* Allocate(void* watch, size_t size)
{
    return Reported(watch, size, AllocateBlock(size));
}

void* Reallocate(void* watch, void* old, size_t size)
{
    return Reported(watch, size, ReallocateBlock(old, size));
}

void Free(void*, void* pointer)
{
    if (!pointer)
        return;
    BlockHeader* block = static_cast<BlockHeader*>(pointer) - 1;
    Release(block->size);
    std::free(block);
}

}  // namespace

size_t LibraryMemoryLimit()
{
    const size_t set = g_limit.load(std::memory_order_relaxed);
    return set != 0 ? set : DefaultLimit();
}

// Zero brings back the default. Blocks already granted stay, even when the new limit is below what
// is in use.
void SetLibraryMemoryLimit(size_t bytes)
{
    g_limit.store(bytes, std::memory_order_relaxed);
}

size_t LibraryMemoryInUse()
{
    return g_inUse.load(std::memory_order_relaxed);
}

fz_alloc_context LimitedAllocator(RefusalWatch& watch)
{
    return fz_alloc_context{&watch, Allocate, Reallocate, Free};
}

}  // namespace extract
