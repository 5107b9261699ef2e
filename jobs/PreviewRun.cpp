#include "jobs/PreviewRun.h"

#include "jobs/ScratchFolder.h"
#include "engine_advanced/CAdvancedRebuildCls.h"
#include "engine_standard/CVarkelAdvanceModeRecCls.h"
#include "extract/CPDFMgmtcls.h"
#include "jobs/ControlIds.h"
#include "jobs/LibraryMessages.h"
#include "jobs/SourceEncryption.h"
#include "jobs/OutputNaming.h"
#include "jobs/PageThumbnails.h"
#include "jobs/SaveRun.h"
#include "jobs/SourceCheck.h"
#include "runstate/RecoveryJob.h"
#include "jobs/Thumbnail.h"
#include "runstate/WorkerThread.h"

#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace fs = std::filesystem;
namespace id = PreviewControl;

namespace {

constexpr const char* kScanningStatus = "Please wait while scanning....";
constexpr const char* kRepairingStatus = "Please wait while pdf file is repairing....";
constexpr const char* kExtractingStatus = "Please wait while images are extracting....";

// Where the listed thumbnails are kept while the page shows them; the
// scratch folder itself when the subfolder cannot be made.
fs::path ThumbnailFolder(const fs::path& scratch)
{
    const fs::path folder = scratch / "thumbnails";
    std::error_code error;
    fs::create_directory(folder, error);
    return fs::is_directory(fs::symlink_status(folder, error)) ? folder : scratch;
}

// The status line of a run that could not repair its source: the reason's
// first part (the message gives the whole).
std::string FailureStatus(const std::string& reason)
{
    return "Not repaired: " + reason.substr(0, reason.find(':'));
}

// The run's end: the page leaves the running state and shows what was
// listed, that the run was stopped and how far it got, or why the source
// could not be repaired. The messages come while the page is still marked
// busy, so the page cannot go away under them.
void EndPreviewRun(PageView& view, const PreviewPageState& page, const PreviewReach& reach,
                   const std::optional<std::string>& notice)
{
    // A stop answered after the listing went through whole stopped nothing.
    const bool stopped = !IsProcessRunning() && !reach.listedWhole;
    view.ShowControl(id::kProgress, false);
    view.ShowControl(id::kStatus, false);
    view.ShowControl(id::kStop, false);
    view.ShowControl(id::kNext, true);
    const int count = view.GetListItemCount();
    if (count > 0) {
        view.ShowControl(id::kTotalLabel, true);
        view.ShowControl(id::kCount, true);
        view.SetControlText(id::kCount, std::to_string(count));
    }
    const bool failed = !stopped && !page.m_strFailure.empty();
    if (stopped || failed) {
        view.SetControlText(id::kStatus, stopped ? StoppedStatus(reach) : FailureStatus(page.m_strFailure));
        view.ShowControl(id::kStatus, true);
    }
    view.EnableControl(id::kShowPreview, true);
    if (failed) {
        // Word for word what the save of this source would say.
        SaveRunReport report;
        SaveFileResult& file = report.files.emplace_back();
        file.source = page.m_strSourcePath;
        file.outcome = SaveOutcome::Failed;
        file.reason = page.m_strFailure;
        view.ShowMessage(CompletionMessage(report));
    } else if (notice) {
        view.ShowMessage(*notice);
    }
    ProcessRunningFlag().store(0);
}

void SetStage(PageView& view, PreviewReach& reach, PreviewReach::Stage stage, const char* status)
{
    reach.stage = stage;
    reach.listedWhole = false;
    view.SetControlText(id::kStatus, status);
}

void RemoveQuietly(const fs::path& file)
{
    std::error_code ignored;
    fs::remove(file, ignored);
}

// The preview copy of the repaired file, for "Show preview in PDF viewer":
// the same file under a second name where the file system allows, so that
// the repair is written once; else a copy of its bytes.
fs::path KeepPreviewCopy(const fs::path& repaired, const fs::path& folder)
{
    const fs::path copy = folder / kPreviewCopyName;
    RemoveQuietly(copy);
    std::error_code error;
    fs::create_hard_link(repaired, copy, error);
    if (error)
        fs::copy_file(repaired, copy, fs::copy_options::overwrite_existing, error);
    return copy;
}

}  // namespace

void StartPreviewRun(PreviewPageState& page, PageView& view)
{
    page.m_strScratchFolder = GetScratchFolder();
    std::error_code error;
    if (!page.m_strScratchFolder.empty() && fs::is_directory(page.m_strScratchFolder, error))
        EmptyFolder(page.m_strScratchFolder);
    if (page.m_strScratchFolder.empty() || !fs::is_directory(page.m_strScratchFolder, error))
        page.m_strScratchFolder = GetScratchFolder();
    // Busy from here on, so the page refuses to leave before the worker starts.
    ProcessRunningFlag().store(1);
    StartWorkerThread([&page, &view] { PreviewWorkerProc(page, view); });
}

std::string StoppedStatus(const PreviewReach& reach)
{
    switch (reach.stage) {
    case PreviewReach::Stage::Scanning:
        return "Stopped while scanning; nothing listed.";
    case PreviewReach::Stage::Repairing:
        return "Stopped while repairing; nothing listed.";
    case PreviewReach::Stage::Pages:
        return "Stopped after " + std::to_string(reach.pagesDone) + " of " + std::to_string(reach.pages) +
               " pages.";
    case PreviewReach::Stage::Images:
        return "Stopped after all " + std::to_string(reach.pages) + " pages, at object " +
               std::to_string(reach.objectsDone) + " of " + std::to_string(reach.objects) + ".";
    }
    return {};
}

int PreviewWorkerProc(PreviewPageState& page, PageView& view)
{
    const fs::path source = page.m_strSourcePath;
    const std::string folderText = WithTrailingSeparator(page.m_strScratchFolder.native());
    page.m_strFailure.clear();
    PreviewReach reach;
    std::optional<std::string> notice;
    try {
        ProcessRunningFlag().store(1);
        view.DeleteAllListItems();
        // Without a usable scratch folder there is nowhere to repair into.
        if (folderText.empty()) {
            EndPreviewRun(view, page, reach, notice);
            return 1;
        }
        const fs::path folder = folderText;
        if (const auto problem = SourceProblem(source)) {
            // What the save would refuse is refused before any work.
            page.m_strFailure = *problem;
        } else {
            const auto shortfall = EncryptionShortfall(source, TheRecoveryJob().m_strPassword);
            if (page.m_nRecoveryMode == 1)
                RunStandardPreview(page, view, source, folder, reach);
            else if (page.m_nRecoveryMode == 2)
                RunAdvancedPreview(page, view, source, folder, reach);
            if (shortfall)
                notice = "The preview is incomplete: " + *shortfall + ".";
            else if (view.GetImageCount() == 0 && page.m_strFailure.empty())
                if (const auto locked = PasswordShortfall(source, TheRecoveryJob().m_strPassword))
                    notice = "The preview is empty: " + *locked + ".";
        }
        EndPreviewRun(view, page, reach, notice);
    } catch (...) {
        // A failure must not leave the page busy for ever: restore it.
        try {
            EndPreviewRun(view, page, reach, std::nullopt);
        } catch (...) {
            ProcessRunningFlag().store(0);
        }
    }
    return 1;
}

void RunStandardPreview(PreviewPageState& page, PageView& view, const fs::path& source, const fs::path& folder,
                        PreviewReach& reach)
{
    ClearImageList(view);
    ProcessRunningFlag().store(1);
    view.ShowControl(id::kTotalLabel, false);
    view.ShowControl(id::kCount, false);
    view.ShowControl(id::kProgress, true);
    view.ShowControl(id::kStatus, true);
    view.ShowControl(id::kNext, false);
    view.ShowControl(id::kStop, true);

    auto engine = std::make_unique<CVarkelAdvanceModeRecCls>();
    engine->m_pNotifyWnd = &view;
    view.SetProgressRange(id::kProgress, 0, 1000);
    view.SetProgressPos(id::kProgress, 0);
    SetStage(view, reach, PreviewReach::Stage::Scanning, kScanningStatus);

    const fs::path picture = folder / kThumbnailSourceName;
    if (engine->ScanPdfObjects(source)) {
        view.SetProgressPos(id::kProgress, 1000);
        if (IsProcessRunning()) {
            const fs::path repaired = MakeTempPdfName(folder);
            SetStage(view, reach, PreviewReach::Stage::Repairing, kRepairingStatus);
            if (engine->WriteRepairedPdf(repaired, source)) {
                page.m_strPreviewFile = KeepPreviewCopy(repaired, folder);
                if (IsProcessRunning())
                    FillImageList(view, repaired, picture, &reach);
            }
        }
    } else if (IsProcessRunning()) {
        page.m_strFailure = ScanFailureReason(source);
    }
    if (engine->SourceChanged())
        page.m_strFailure = kSourceChangedReason;
    // The fallback works on what the scan left; a source without any PDF
    // object has nothing it could use.
    if (IsProcessRunning() && page.m_strFailure.empty() && view.GetImageCount() == 0 && !reach.openRefusedForMemory) {
        const fs::path fallback = MakeTempPdfName(folder);
        if (engine->WriteFallbackPdf(fallback, source) && IsProcessRunning())
            FillImageList(view, fallback, picture, &reach);
    }
    engine.reset();
}

void RunAdvancedPreview(PreviewPageState& page, PageView& view, const fs::path& source, const fs::path& folder,
                        PreviewReach& reach)
{
    ClearImageList(view);
    ProcessRunningFlag().store(1);
    view.ShowControl(id::kTotalLabel, false);
    view.ShowControl(id::kCount, false);
    view.ShowControl(id::kProgress, true);
    view.ShowControl(id::kNext, false);
    view.ShowControl(id::kStop, true);
    view.ShowControl(id::kStatus, true);

    auto engine = std::make_unique<CAdvancedRebuildCls>();
    engine->m_pNotifyWnd = &view;
    const fs::path repaired = MakeTempPdfName(folder);
    view.SetProgressRange(id::kProgress, 0, 1000);
    view.SetProgressPos(id::kProgress, 0);
    SetStage(view, reach, PreviewReach::Stage::Repairing, kRepairingStatus);

    const fs::path picture = folder / kThumbnailSourceName;
    const bool written = engine->Run(source, repaired) == 1;
    const bool sourceChanged = engine->SourceChanged();
    // What the engine holds of the source is not needed to list what the
    // repaired file holds, which takes memory of its own.
    engine.reset();
    if (written) {
        page.m_strPreviewFile = KeepPreviewCopy(repaired, folder);
        view.SetProgressPos(id::kProgress, 1000);
        if (IsProcessRunning()) {
            FillImageList(view, repaired, picture, &reach);
            RemoveQuietly(repaired);
        }
    } else if (sourceChanged) {
        page.m_strFailure = kSourceChangedReason;
    }
    if (IsProcessRunning() && page.m_strFailure.empty() && view.GetImageCount() == 0 && !reach.openRefusedForMemory) {
        const fs::path fallback = MakeTempPdfName(folder);
        auto standard = std::make_unique<CVarkelAdvanceModeRecCls>();
        standard->m_pNotifyWnd = &view;
        view.SetProgressRange(id::kProgress, 0, 1000);
        view.SetProgressPos(id::kProgress, 0);
        SetStage(view, reach, PreviewReach::Stage::Scanning, kScanningStatus);
        if (standard->ScanPdfObjects(source)) {
            view.SetProgressPos(id::kProgress, 1000);
            if (IsProcessRunning() && standard->WriteFallbackPdf(fallback, source) && IsProcessRunning())
                FillImageList(view, fallback, picture, &reach);
        } else if (IsProcessRunning()) {
            page.m_strFailure = ScanFailureReason(source);
        }
    }
}

bool FillImageList(PageView& view, const fs::path& pdf, const fs::path& picture, PreviewReach* reach)
{
    PreviewReach unused;
    PreviewReach& reached = reach != nullptr ? *reach : unused;
    CPDFMgmtcls document;
    document.SetLibraryMessages(RunLibraryMessages());
    // The repaired file keeps the source's encryption, and so its password.
    document.SetPassword(TheRecoveryJob().m_strPassword);
    document.SetFastPng(true);
    if (!document.OpenDocument(pdf)) {
        if (document.FailedForMemory() && !reached.openRefusedForMemory) {
            reached.openRefusedForMemory = true;
            view.ShowMessage("The repaired file could not be opened: " + MemoryLimitReason() + ".");
        }
        document.CloseDocument();
        return false;
    }
    if (document.GetObjectCount() == 0) {
        document.CloseDocument();
        return false;
    }
    view.SetProgressPos(id::kProgress, 0);
    SetStage(view, reached, PreviewReach::Stage::Pages, kExtractingStatus);
    reached.pagesDone = 0;
    reached.pages = document.GetPageCount();

    // Each thumbnail is listed as soon as it is made, so the list fills
    // while the rest are still being drawn.
    view.AttachImageList();
    int listed = view.GetImageCount();
    const fs::path thumbnails = ThumbnailFolder(picture.parent_path());
    auto list = [&view, &listed](const QImage& thumbnail, const fs::path& stored) {
        view.AddStoredImage(thumbnail, stored);
        view.InsertListItem(listed, "Image" + std::to_string(listed), listed);
        ++listed;
    };

    LimitNotes leftOut;
    const int pages = document.GetPageCount();
    if (pages > 0) {
        view.SetProgressRange(id::kProgress, 0, pages);
        MakePageThumbnails(document, pdf, thumbnails, [&](const PageThumbnail& made) {
            if (!made.image.isNull())
                list(made.image, made.stored);
            else
                leftOut.NotePage(made.page, made.failedForMemory, made.failedForSize);
            reached.pagesDone = made.page;
            view.SetProgressPos(id::kProgress, made.page);
        });
        view.SetProgressPos(id::kProgress, pages);
    }

    const int objects = document.GetObjectCount();
    reached.objects = objects;
    reached.objectsDone = 0;
    if (IsProcessRunning())
        reached.stage = PreviewReach::Stage::Images;
    view.SetProgressRange(id::kProgress, 0, objects);
    for (int i = 0; i < objects && IsProcessRunning(); ++i) {
        if (document.IsImageObject(i)) {
            if (document.ExtractImageAsShown(i, picture)) {
                const QImage thumbnail = MakeThumbnail(picture);
                const fs::path stored = thumbnails / ("image" + std::to_string(i) + ".png");
                if (!thumbnail.isNull())
                    list(thumbnail, StoreThumbnail(thumbnail, stored) ? stored : fs::path());
            } else {
                leftOut.NoteImage(document);
            }
        }
        reached.objectsDone = i + 1;
        view.SetProgressPos(id::kProgress, i);
    }
    reached.listedWhole = reached.pagesDone == pages && reached.objectsDone == objects;
    view.SetProgressPos(id::kProgress, objects);
    RemoveQuietly(picture);
    document.CloseDocument();
    if (const auto message = leftOut.Message())
        view.ShowMessage(*message);
    return true;
}

void ClearImageList(PageView& view)
{
    view.ClearImageList();
}
