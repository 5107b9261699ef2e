#pragma once
// The allocation failures of one library context, as the session sees them.
#include <atomic>
#include <cstddef>

namespace extract {

// What the allowance refused to one context. The library answers a refusal
// by emptying its caches and asking again, so a refusal counts only when the
// next request is not that same retry, or when it is still the last one.
// Several parts of the library swallow an allocation failure (a JBIG2
// decoder pads its image and reports success), so the session asks this
// rather than trusting the error code alone.
class RefusalWatch {
public:
    // Refusals since the last call, then starts counting afresh.
    int TakeRefusals();

    void Refused(size_t size);
    void Granted(size_t size);

private:
    std::atomic<size_t> m_pending{0};   // size of the last refusal not yet followed up, 0 for none
    std::atomic<int> m_refusals{0};
};

}  // namespace extract
