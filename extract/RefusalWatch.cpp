#include "extract/RefusalWatch.h"

namespace extract {

int RefusalWatch::TakeRefusals()
{
    return m_refusals.exchange(0) + (m_pending.exchange(0) != 0 ? 1 : 0);
}

void RefusalWatch::Refused(size_t size)
{
    // A zero-byte request never reaches the allocator; 0 means "none pending".
    const size_t earlier = m_pending.exchange(size);
    if (earlier != 0 && earlier != size)
        m_refusals.fetch_add(1);
}

void RefusalWatch::Granted(size_t size)
{
    const size_t earlier = m_pending.exchange(0);
    if (earlier != 0 && earlier != size)
        m_refusals.fetch_add(1);
}

}  // namespace extract
