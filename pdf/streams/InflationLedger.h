#pragma once
// Inflations done ahead of the write, on another thread, without drawing on
// the source's one allowance: what each produced and whether it ended. The
// write takes what they led to only where its allowance, as it stands at
// that object, would have let every one of them end the same way, and then
// draws what they produced: the allowance and every result come out as
// inflating in order gives them.
#include "pdf/streams/FlateData.h"

#include <cstdint>
#include <vector>

namespace pdf {

class InflationLedger {
public:
    // One inflation, in the order the mending made it.
    void Note(InflateEnd end, uint64_t produced) { m_draws.push_back({end != InflateEnd::Unfinished, produced}); }

    // True, with what they produced drawn from `allowance`, when inflating
    // each with the cap min(`streamCap`, what is left) would have ended
    // where it did and produced as much; false, drawing nothing, otherwise.
    bool DrawFrom(uint64_t& allowance, uint64_t streamCap) const;

private:
    struct Draw {
        bool ended = false;
        uint64_t produced = 0;
    };
    std::vector<Draw> m_draws;
};

}  // namespace pdf
