#include "jobs/PageThumbnails.h"

#include "extract/CPDFMgmtcls.h"
#include "extract/MemoryLimit.h"
#include "jobs/Thumbnail.h"
#include "runstate/RecoveryJob.h"
#include "runstate/WorkerThread.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// How often a caller waiting for the next page looks at the running flag,
// which nothing signals.
constexpr std::chrono::milliseconds kStopPoll{20};
// Pages a worker may run ahead of the caller, per worker.
constexpr int kAheadPerWorker = 4;

// The pages handed out to the workers and the thumbnails they made, waiting
// for their turn.
class PageQueue {
public:
    PageQueue(int pages, int ahead) : m_pages(pages), m_ahead(ahead) {}

    // The next page to render, waiting while the workers are too far ahead;
    // 0 once every page is taken or the queue is closed.
    int Take()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_closed || m_nextToTake > m_pages || m_nextToTake < m_nextToGive + m_ahead; });
        return m_closed || m_nextToTake > m_pages ? 0 : m_nextToTake++;
    }

    void Put(PageThumbnail made)
    {
        std::lock_guard lock(m_mutex);
        const int page = made.page;
        m_done.emplace(page, std::move(made));
        m_changed.notify_all();
    }

    // The next page in order once it is done; false when the running flag
    // dropped first or every page was given.
    bool Next(PageThumbnail& next)
    {
        std::unique_lock lock(m_mutex);
        while (m_nextToGive <= m_pages && IsProcessRunning()) {
            const auto found = m_done.find(m_nextToGive);
            if (found != m_done.end()) {
                next = std::move(found->second);
                m_done.erase(found);
                ++m_nextToGive;
                m_changed.notify_all();
                return true;
            }
            m_changed.wait_for(lock, kStopPoll);
        }
        return false;
    }

    void Close()
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    const int m_pages;
    const int m_ahead;
    int m_nextToTake = 1;
    int m_nextToGive = 1;
    bool m_closed = false;
    std::map<int, PageThumbnail> m_done;
};

// The page drawn straight at the thumbnail's size into `drawn`, which the
// worker keeps from page to page.
PageThumbnail Render(CPDFMgmtcls& session, int page, PageRaster& drawn, const fs::path& thumbnails)
{
    PageThumbnail made;
    made.page = page;
    if (!session.DrawPageFitted(page, kThumbnailInside, kThumbnailInside, drawn)) {
        made.failedForMemory = session.FailedForMemory();
        made.failedForSize = session.FailedForSize();
        return made;
    }
    const QImage picture(drawn.rgb.data(), drawn.width, drawn.height, drawn.width * 3, QImage::Format_RGB888);
    made.image = FramedThumbnail(picture);
    const fs::path stored = thumbnails / ("page" + std::to_string(page) + ".png");
    if (!made.image.isNull() && StoreThumbnail(made.image, stored))
        made.stored = stored;
    return made;
}

void RenderPages(PageQueue& queue, CPDFMgmtcls& session, const fs::path& thumbnails)
{
    PageRaster drawn;
    for (int page = queue.Take(); page != 0; page = queue.Take()) {
        PageThumbnail made;
        made.page = page;
        try {
            made = Render(session, page, drawn, thumbnails);
        } catch (...) {
            // Out of memory for the thumbnail: the page is left out, as one
            // the library could not draw would be.
            made = PageThumbnail{};
            made.page = page;
        }
        queue.Put(std::move(made));
    }
}

// The workers; stops and joins them however the caller leaves.
class Workers {
public:
    explicit Workers(PageQueue& queue) : m_queue(queue) {}
    ~Workers()
    {
        m_queue.Close();
        for (std::thread& thread : m_threads)
            thread.join();
    }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    void Start(CPDFMgmtcls& session, const fs::path& thumbnails)
    {
        m_threads.emplace_back([this, &session, thumbnails] { RenderPages(m_queue, session, thumbnails); });
    }

private:
    PageQueue& m_queue;
    std::vector<std::thread> m_threads;
};

// Objects whose table entries take about as long to read as a thumbnail
// takes to draw (a microsecond or more each against some milliseconds).
constexpr int64_t kObjectsReadWhileAPageIsDrawn = 5000;
// Each session keeps a document and a store of its own.
constexpr unsigned kMostSessions = 8;

}  // namespace

unsigned ThumbnailSessions(unsigned processors, int pages, int objects, size_t perSession, size_t inUse,
                           size_t limit)
{
    if (pages <= 0)
        return 0;
    unsigned sessions = std::min({std::max(processors, 1u), kMostSessions, static_cast<unsigned>(pages)});
    // A session pays for its opening when the pages it takes cost more to
    // draw than the table costs to read.
    if (objects > 0) {
        const int64_t paid = int64_t{pages} * kObjectsReadWhileAPageIsDrawn / objects;
        sessions = static_cast<unsigned>(std::clamp<int64_t>(paid, 1, sessions));
    }
    const size_t room = limit / 2 > inUse ? limit / 2 - inUse : 0;
    const size_t affordable = perSession > 0 ? room / perSession : sessions;
    return std::min<size_t>(sessions, 1 + affordable);
}

void MakePageThumbnails(CPDFMgmtcls& session, const fs::path& pdf, const fs::path& thumbnails,
                        const std::function<void(const PageThumbnail&)>& deliver)
{
    const int pages = session.GetPageCount();
    if (pages <= 0)
        return;
    // The other sessions are opened here, before any worker uses the first;
    // one that cannot be opened (memory) just means one worker fewer.
    std::vector<std::unique_ptr<CPDFMgmtcls>> beside;
    // What the library holds now is mostly the first session's table.
    const size_t inUse = extract::LibraryMemoryInUse();
    const unsigned sessions = ThumbnailSessions(UsableProcessors(), pages, session.GetObjectCount(), inUse, inUse,
                                                extract::LibraryMemoryLimit());
    for (unsigned i = 1; i < sessions; ++i) {
        auto other = std::make_unique<CPDFMgmtcls>();
        if (other->OpenDocumentBeside(session, pdf) && other->GetPageCount() == pages)
            beside.push_back(std::move(other));
    }

    PrepareImageReading();
    PageQueue queue(pages, kAheadPerWorker * static_cast<int>(beside.size() + 1));
    {
        Workers workers(queue);
        workers.Start(session, thumbnails);
        for (const std::unique_ptr<CPDFMgmtcls>& other : beside)
            workers.Start(*other, thumbnails);
        PageThumbnail next;
        while (queue.Next(next))
            deliver(next);
    }
}
