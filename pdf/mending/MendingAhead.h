#pragma once
// The mending of the objects a write copies, worked out ahead on the other
// processors the process may use while the write takes the objects in its
// order: workers forecast (ObjectMending::Forecast) the objects a bounded
// window ahead of the write, in objects and in bytes, and the write hands
// each forecast to ObjectMending::Mended, which takes of it only what
// comes out as mending the objects one after the other gives. What depends
// on the order (the allowance, the counts, the notes for the stand-ins,
// the lengths of streams) stays with the write. Few and small objects, or
// one processor: no thread starts, and no forecast is made.
#include "pdf/mending/ObjectMending.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

namespace pdf {

// Whether workers ahead pay for `count` objects of `bytes` in all. A
// forecast costs about what mending its object costs, and handing it over
// costs more on top: only objects large enough to hold work worth handing
// over (streams to inflate) gain; on files of many small objects the write
// alone is faster.
bool MendingAheadPays(uint64_t bytes, size_t count);

class MendingAhead {
public:
    // The objects the write hands to `mending.Mended`, in that order:
    // `textOf(index)` for every index below `count`. The texts stay where
    // they are until the write has ended.
    MendingAhead(ObjectMending& mending, size_t count, std::function<std::string_view(size_t)> textOf);
    // Stops the workers and waits for them; a forecast under way ends first.
    ~MendingAhead();
    MendingAhead(const MendingAhead&) = delete;
    MendingAhead& operator=(const MendingAhead&) = delete;

    // The forecast of object `index`, asked in order from 0 (the write's
    // turn), or nullopt where none was made: the write mends it alone.
    // While the object is being worked out, the write works out a later
    // one instead of waiting idle.
    std::optional<MendingForecast> Take(size_t index);

    // Workers that were started.
    size_t Workers() const { return m_threads.size(); }

private:
    enum class State : uint8_t { Free, Working, Done };
    struct Slot {
        State state = State::Free;
        size_t bytes = 0;   // of the text, while a worker holds it
        std::optional<MendingForecast> forecast;
    };

    // Indexes [first, last) one thread works out.
    struct Run {
        size_t first = 0;
        size_t last = 0;
    };
    void Work();
    // The next objects no one has taken, within the window, under the lock.
    Run Claim();
    void Forecast(std::unique_lock<std::mutex>& lock, Run run, StreamBodies& guess);

    ObjectMending& m_mending;
    size_t m_count;
    std::function<std::string_view(size_t)> m_textOf;
    // Objects below this index lie within the compressed data each source
    // inflates to prove whole, whatever the objects before them hold.
    size_t m_proofEnd = 0;
    std::mutex m_mutex;
    std::condition_variable m_space;   // the write took one, or the end
    std::condition_variable m_done;    // a forecast is ready
    std::vector<Slot> m_slots;         // index % size
    size_t m_taken = 0;                // the write's next index
    size_t m_next = 0;                 // the next index no one has taken
    size_t m_bytesAhead = 0;
    size_t m_bytesFreed = 0;   // since the workers were last woken
    bool m_closing = false;
    bool m_writeWaits = false;
    int m_workersWaiting = 0;
    std::vector<std::thread> m_threads;
};

}  // namespace pdf
