#include "pdf/streams/InflationLedger.h"

#include <algorithm>

namespace pdf {

// An inflation checks its cap only after a piece that did not end the data,
// and stops once more than the cap came out: one that ended having produced
// no more than a cap ends the same way under it. Nothing is inflated once
// the allowance is spent.
bool InflationLedger::DrawFrom(uint64_t& allowance, uint64_t streamCap) const
{
    uint64_t left = allowance;
    for (const Draw& draw : m_draws) {
        if (!draw.ended || left == 0 || draw.produced > std::min(streamCap, left))
            return false;
        left -= draw.produced;
    }
    allowance = left;
    return true;
}

}  // namespace pdf
