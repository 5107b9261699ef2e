#pragma once
// The preview's page thumbnails, made on every processor the process may
// use. Each worker has a session of its own on the same file (the library's
// documents are not shared between threads) and takes the next page nobody
// has taken; the caller receives the pages in order, each as soon as it and
// every page before it are done. Workers run only a few pages ahead of the
// caller, so memory does not grow with the document.
#include <QImage>

#include <cstddef>
#include <filesystem>
#include <functional>

class CPDFMgmtcls;

struct PageThumbnail {
    int page = 0;                          // from 1
    QImage image;                          // null when the page could not be drawn
    std::filesystem::path stored;          // the same thumbnail as a file; empty when not written
    bool failedForMemory = false;          // as the session reported it for this page
    bool failedForSize = false;
};

// Draws every page of the document that `session` has open from `pdf`
// straight at the thumbnail's size, in memory, stores each thumbnail once in
// `thumbnails` (which must exist), and calls `deliver` on the calling thread
// for page 1, 2, ... in turn. Ends early once the running flag drops; what
// `deliver` throws ends it too, after every worker stopped. The session is
// used by one worker meanwhile and is free again on return.
void MakePageThumbnails(CPDFMgmtcls& session, const std::filesystem::path& pdf,
                        const std::filesystem::path& thumbnails,
                        const std::function<void(const PageThumbnail&)>& deliver);

// How many sessions draw a document of `pages` pages and `objects` objects
// on `processors` processors (at most 8): each one beside the first reads
// the document's table again before it draws, so there are no more than
// the pages pay for, and each would hold as much library memory as the
// first (`perSession`), so no more than leave what the library holds
// (`inUse`, the first included) within half its allowance (`limit`).
unsigned ThumbnailSessions(unsigned processors, int pages, int objects, size_t perSession, size_t inUse,
                           size_t limit);
