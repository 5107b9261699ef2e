#include "pdf/source/LostPages.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>

namespace pdf {
namespace {

// Mappings guarded at once: one per repair running in the process.
constexpr size_t kSlots = 64;

// The handler reads the slots while other threads claim and free them: each
// range changes under a sequence number, odd while it changes, and the
// handler takes a range only when the number was even and the same before
// and after it read both ends (a slot being changed covers nothing).
struct Slot {
    std::atomic<uint32_t> sequence{0};
    std::atomic<uintptr_t> begin{0};
    std::atomic<uintptr_t> end{0};
    std::atomic<bool> lost{false};
    bool claimed = false;   // under g_claims
};

std::array<Slot, kSlots> g_slots;
std::mutex g_claims;
struct sigaction g_previous {};
uintptr_t g_pageSize = 4096;
bool g_installed = false;

void PassOn(int signal, siginfo_t* info, void* context)
{
    if ((g_previous.sa_flags & SA_SIGINFO) != 0 && g_previous.sa_sigaction != nullptr) {
        g_previous.sa_sigaction(signal, info, context);
        return;
    }
    if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(signal);
        return;
    }
    // The faulting read runs again and ends the process as it would have.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigemptyset(&fallback.sa_mask);
    ::sigaction(SIGBUS, &fallback, nullptr);
}

void OnBusError(int signal, siginfo_t* info, void* context)
{
    const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
    for (Slot& slot : g_slots) {
        const uint32_t before = slot.sequence.load(std::memory_order_acquire);
        const uintptr_t begin = slot.begin.load(std::memory_order_relaxed);
        const uintptr_t end = slot.end.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if ((before & 1) != 0 || slot.sequence.load(std::memory_order_relaxed) != before)
            continue;
        if (address < begin || address >= end)
            continue;
        const uintptr_t page = address & ~(g_pageSize - 1);
        // The raw call: the handler must not reach an interposed mmap.
        const long blank = ::syscall(SYS_mmap, page, end - page, PROT_READ | PROT_WRITE,
                                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (blank == static_cast<long>(page)) {
            slot.lost.store(true, std::memory_order_release);
            return;
        }
    }
    PassOn(signal, info, context);
}

// Under g_claims.
void Publish(Slot& slot, uintptr_t begin, uintptr_t end)
{
    const uint32_t sequence = slot.sequence.load(std::memory_order_relaxed);
    slot.sequence.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    slot.begin.store(begin, std::memory_order_relaxed);
    slot.end.store(end, std::memory_order_relaxed);
    slot.sequence.store(sequence + 2, std::memory_order_release);
}

// Under g_claims.
bool InstallHandler()
{
    if (g_installed)
        return true;
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    ::sigemptyset(&action.sa_mask);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pageSize > 0)
        g_pageSize = static_cast<uintptr_t>(pageSize);
    g_installed = ::sigaction(SIGBUS, &action, &g_previous) == 0;
    return g_installed;
}

}  // namespace

LostPageGuard::LostPageGuard(char* begin, size_t length)
{
    if (begin == nullptr || length == 0)
        return;
    const std::lock_guard<std::mutex> lock(g_claims);
    if (!InstallHandler())
        return;
    for (size_t i = 0; i < kSlots; ++i) {
        Slot& slot = g_slots[i];
        if (slot.claimed)
            continue;
        slot.claimed = true;
        slot.lost.store(false, std::memory_order_relaxed);
        Publish(slot, reinterpret_cast<uintptr_t>(begin), reinterpret_cast<uintptr_t>(begin) + length);
        m_slot = static_cast<int>(i);
        return;
    }
}

LostPageGuard::~LostPageGuard()
{
    Release();
}

LostPageGuard::LostPageGuard(LostPageGuard&& other) noexcept : m_slot(std::exchange(other.m_slot, -1)) {}

LostPageGuard& LostPageGuard::operator=(LostPageGuard&& other) noexcept
{
    if (this != &other) {
        Release();
        m_slot = std::exchange(other.m_slot, -1);
    }
    return *this;
}

bool LostPageGuard::PagesLost() const
{
    return m_slot >= 0 && g_slots[static_cast<size_t>(m_slot)].lost.load(std::memory_order_acquire);
}

void LostPageGuard::Release()
{
    if (m_slot < 0)
        return;
    const std::lock_guard<std::mutex> lock(g_claims);
    Slot& slot = g_slots[static_cast<size_t>(m_slot)];
    Publish(slot, 0, 0);
    slot.claimed = false;
    m_slot = -1;
}

}  // namespace pdf
