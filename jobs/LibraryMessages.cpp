#include "jobs/LibraryMessages.h"

#include <atomic>

namespace {
std::atomic<bool> g_shown{true};
}

void SetRunLibraryMessages(bool shown)
{
    g_shown.store(shown);
}

bool RunLibraryMessages()
{
    return g_shown.load();
}
