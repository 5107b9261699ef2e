#pragma once
// The preview run: repairs the single source into the scratch folder with the
// chosen mode, keeps a preview copy, and lists thumbnails of the repaired
// file's pages and images on the page; falls back on the standard fallback
// rebuild when nothing could be listed.
//
// Every PageView call of the run comes from the worker thread, in the order
// the page must show it, and must return only after it took effect.
#include "jobs/PageState.h"
#include "jobs/PageView.h"

#include <filesystem>
#include <string>

// Prepares and empties the scratch folder, then starts PreviewWorkerProc on a
// worker thread. Returns at once; state and view must outlive the run.
void StartPreviewRun(PreviewPageState& page, PageView& view);

// The worker: empties the list and runs the preview of the page's mode. A
// source that cannot be repaired is said so, as the save would say it, and
// nothing is listed; a stopped run says how far it got. Nothing escapes it;
// returns 1. Callable directly (the command-line tool and
// the tests run it on their own thread with a scratch folder of their own).
int PreviewWorkerProc(PreviewPageState& page, PageView& view);

// How far a run got: what the page says when it was stopped.
struct PreviewReach {
    enum class Stage { Scanning, Repairing, Pages, Images } stage = Stage::Scanning;
    int pagesDone = 0;
    int pages = 0;
    int objectsDone = 0;
    int objects = 0;
    // The listing went through every page and object: a stop that comes
    // after this stopped nothing.
    bool listedWhole = false;
    // The library's memory allowance did not hold the repaired file's
    // table (said once): a fallback file of the same objects would not
    // open either.
    bool openRefusedForMemory = false;
};

// The status line of a stopped run: the stage and how far it got.
std::string StoppedStatus(const PreviewReach& reach);

// One run per mode; folder is the scratch folder with a trailing '/'. Each
// leaves the page running: PreviewWorkerProc ends the run.
void RunStandardPreview(PreviewPageState& page, PageView& view, const std::filesystem::path& source,
                        const std::filesystem::path& folder, PreviewReach& reach);
void RunAdvancedPreview(PreviewPageState& page, PageView& view, const std::filesystem::path& source,
                        const std::filesystem::path& folder, PreviewReach& reach);

// Lists the pages (drawn at the thumbnail's size on every usable processor)
// and then the image objects of a PDF file as thumbnails labelled Image0,
// Image1, ..., each as soon as it is made. Each image object is decoded into
// the picture file; the thumbnails are kept in its folder's "thumbnails"
// subfolder. False when the file could not be opened or holds no objects.
// `reach`, when given, follows the listing.
bool FillImageList(PageView& view, const std::filesystem::path& pdf, const std::filesystem::path& picture,
                   PreviewReach* reach = nullptr);

// Removes every image of the page's image list.
void ClearImageList(PageView& view);
