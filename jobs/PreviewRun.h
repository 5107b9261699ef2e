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

// Prepares and empties the scratch folder, then starts PreviewWorkerProc on a
// worker thread. Returns at once; state and view must outlive the run.
void StartPreviewRun(PreviewPageState& page, PageView& view);

// The worker: empties the list and runs the preview of the page's mode.
// Nothing escapes it; returns 1. Callable directly (the command-line tool and
// the tests run it on their own thread with a scratch folder of their own).
int PreviewWorkerProc(PreviewPageState& page, PageView& view);

// One run per mode; folder is the scratch folder with a trailing '/'.
void RunStandardPreview(PreviewPageState& page, PageView& view, const std::filesystem::path& source,
                        const std::filesystem::path& folder);
void RunAdvancedPreview(PreviewPageState& page, PageView& view, const std::filesystem::path& source,
                        const std::filesystem::path& folder);

// Lists the pages (rendered on every core) and then the image objects of a
// PDF file as thumbnails labelled Image0, Image1, ..., each as soon as it is
// made. Scratch files go beside the picture file; the thumbnails are kept in
// its folder's "thumbnails" subfolder. False when the file could not be
// opened or holds no objects.
bool FillImageList(PageView& view, const std::filesystem::path& pdf, const std::filesystem::path& picture);

// Removes every image of the page's image list.
void ClearImageList(PageView& view);
