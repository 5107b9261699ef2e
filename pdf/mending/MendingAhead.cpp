#include "pdf/mending/MendingAhead.h"

#include "runstate/RecoveryJob.h"
#include "runstate/WorkerThread.h"

#include <algorithm>
#include <system_error>

namespace {

// Fewer objects, of fewer bytes, are mended before threads would have started.
constexpr size_t kFewObjects = 512;
constexpr uint64_t kFewBytes = uint64_t{4} << 20;
// How far the workers run ahead of the write, in objects and in bytes of
// the objects they hold (their forecasts are about as large).
constexpr size_t kWindowObjects = 1024;
constexpr size_t kWindowBytes = size_t{32} << 20;
constexpr unsigned kMostWorkers = 7;
// A worker takes this many objects at a time: fewer hand-overs.
constexpr size_t kRunObjects = 64;
// Below this mean size a forecast saves the write less than it costs.
constexpr uint64_t kMeanBytesThatPay = 4096;

}  // namespace

namespace pdf {

bool MendingAheadPays(uint64_t bytes, size_t count)
{
    return count > 0 && bytes / count >= kMeanBytesThatPay;
}

MendingAhead::MendingAhead(ObjectMending& mending, size_t count, std::function<std::string_view(size_t)> textOf)
    : m_mending(mending), m_count(count), m_textOf(std::move(textOf))
{
    const unsigned processors = UsableProcessors();
    if (processors < 2 || !IsProcessRunning())
        return;
    uint64_t bytes = 0;
    for (; m_proofEnd < count; ++m_proofEnd) {
        bytes += m_textOf(m_proofEnd).size();
        if (bytes > kFlateProofAllowance)
            break;
    }
    if (count < kFewObjects && bytes < kFewBytes)
        return;
    m_mending.PrepareForecasts();
    m_slots.resize(std::min(count, kWindowObjects));
    const unsigned workers = std::min(processors - 1, kMostWorkers);
    try {
        for (unsigned i = 0; i < workers; ++i)
            m_threads.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
        // No more threads to be had: those started do the work.
    }
}

MendingAhead::~MendingAhead()
{
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_space.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

MendingAhead::Run MendingAhead::Claim()
{
    Run run;
    const size_t window = m_slots.size();
    run.first = std::max(m_next, m_taken);
    run.last = run.first;
    while (run.last < m_count && run.last < m_taken + window && run.last - run.first < kRunObjects) {
        const size_t bytes = m_textOf(run.last).size();
        // The write's own next object is always worked on.
        if (run.last != m_taken && m_bytesAhead + bytes > kWindowBytes)
            break;
        Slot& slot = m_slots[run.last % window];
        slot.state = State::Working;
        slot.bytes = bytes;
        m_bytesAhead += bytes;
        ++run.last;
    }
    m_next = run.last;
    return run;
}

void MendingAhead::Forecast(std::unique_lock<std::mutex>& lock, Run run, StreamBodies& guess)
{
    std::vector<std::optional<MendingForecast>> forecasts(run.last - run.first);
    std::vector<std::string_view> texts;
    texts.reserve(forecasts.size());
    for (size_t index = run.first; index < run.last; ++index)
        texts.push_back(m_textOf(index));
    lock.unlock();
    for (size_t i = 0; i < forecasts.size() && IsProcessRunning(); ++i) {
        try {
            forecasts[i] = m_mending.Forecast(texts[i], run.first + i < m_proofEnd, guess);
        } catch (...) {
            // The write mends it alone and meets the failure there.
        }
    }
    // A stop may have cut a forecast short: the write mends those alone.
    if (!IsProcessRunning())
        forecasts.clear();
    lock.lock();
    for (size_t index = run.first; index < run.last; ++index) {
        Slot& slot = m_slots[index % m_slots.size()];
        if (index - run.first < forecasts.size())
            slot.forecast = std::move(forecasts[index - run.first]);
        slot.state = State::Done;
    }
    if (m_writeWaits)
        m_done.notify_all();
}

void MendingAhead::Work()
{
    StreamBodies guess(m_mending.Source());
    std::unique_lock lock(m_mutex);
    while (!m_closing && IsProcessRunning()) {
        if (const Run run = Claim(); run.last > run.first) {
            Forecast(lock, run, guess);
        } else if (m_next >= m_count) {
            break;
        } else {
            ++m_workersWaiting;
            m_space.wait(lock);
            --m_workersWaiting;
        }
    }
}

std::optional<MendingForecast> MendingAhead::Take(size_t index)
{
    if (m_threads.empty())
        return std::nullopt;
    std::unique_lock lock(m_mutex);
    Slot& slot = m_slots[index % m_slots.size()];
    std::optional<StreamBodies> guess;
    while (slot.state == State::Working && IsProcessRunning()) {
        if (const Run later = Claim(); later.last > later.first) {
            if (!guess)
                guess.emplace(m_mending.Source());
            Forecast(lock, later, *guess);
            continue;
        }
        m_writeWaits = true;
        m_done.wait(lock);
        m_writeWaits = false;
    }
    // A stopped write waits for no forecast.
    while (slot.state == State::Working) {
        m_writeWaits = true;
        m_done.wait(lock);
        m_writeWaits = false;
    }
    std::optional<MendingForecast> forecast;
    if (slot.state == State::Done)
        forecast = std::move(slot.forecast);
    const size_t freed = slot.state == State::Free ? 0 : slot.bytes;
    m_bytesAhead -= freed;
    m_bytesFreed += freed;
    slot = Slot{};
    m_taken = index + 1;
    m_next = std::max(m_next, m_taken);
    // A waiting worker is woken when there is room for a run, or for a few
    // large objects: one is enough to take it, and waking them all had every
    // worker fight for the lock on files of many small objects.
    const bool wake = m_workersWaiting > 0 && (m_taken % kRunObjects == 0 || m_bytesFreed >= kWindowBytes / 8);
    if (wake)
        m_bytesFreed = 0;
    lock.unlock();
    if (wake)
        m_space.notify_one();
    return forecast;
}

}  // namespace pdf
