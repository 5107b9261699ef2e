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
#include "jobs/SourceCheck.h"
#include "runstate/RecoveryJob.h"
#include "jobs/Thumbnail.h"
#include "runstate/WorkerThread.h"

#include <memory>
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

// The run's end: the page leaves the running state and shows what was listed.
void EndPreviewRun(PageView& view)
{
    ProcessRunningFlag().store(0);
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
    view.EnableControl(id::kShowPreview, true);
}

void RemoveQuietly(const fs::path& file)
{
    std::error_code ignored;
    fs::remove(file, ignored);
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

int PreviewWorkerProc(PreviewPageState& page, PageView& view)
{
    const fs::path source = page.m_strSourcePath;
    const std::string folderText = WithTrailingSeparator(page.m_strScratchFolder.native());
    page.m_strFailure.clear();
    try {
        view.DeleteAllListItems();
        // Without a usable scratch folder there is nowhere to repair into.
        if (folderText.empty()) {
            EndPreviewRun(view);
            return 1;
        }
        const fs::path folder = folderText;
        const auto shortfall = EncryptionShortfall(source, TheRecoveryJob().m_strPassword);
        if (page.m_nRecoveryMode == 1)
            RunStandardPreview(page, view, source, folder);
        else if (page.m_nRecoveryMode == 2)
            RunAdvancedPreview(page, view, source, folder);
        else
            ProcessRunningFlag().store(0);
        if (shortfall)
            view.ShowMessage("The preview is incomplete: " + *shortfall + ".");
        else if (view.GetImageCount() == 0 && page.m_strFailure.empty())
            if (const auto locked = PasswordShortfall(source, TheRecoveryJob().m_strPassword))
                view.ShowMessage("The preview is empty: " + *locked + ".");
    } catch (...) {
        // A failure must not leave the page busy for ever: restore it.
        try {
            EndPreviewRun(view);
        } catch (...) {
            ProcessRunningFlag().store(0);
        }
    }
    return 1;
}

void RunStandardPreview(PreviewPageState& page, PageView& view, const fs::path& source, const fs::path& folder)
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
    view.SetControlText(id::kStatus, kScanningStatus);

    const fs::path picture = folder / kThumbnailSourceName;
    if (engine->ScanPdfObjects(source)) {
        view.SetProgressPos(id::kProgress, 1000);
        if (IsProcessRunning()) {
            const fs::path repaired = MakeTempPdfName(folder);
            view.SetControlText(id::kStatus, kRepairingStatus);
            if (engine->WriteRepairedPdf(repaired, source)) {
                const fs::path previewCopy = folder / kPreviewCopyName;
                engine->WriteRepairedPdf(previewCopy, source);
                page.m_strPreviewFile = previewCopy;
                if (IsProcessRunning())
                    FillImageList(view, repaired, picture);
            }
        }
    } else if (IsProcessRunning()) {
        page.m_strFailure = ScanFailureReason(source);
    }
    // The fallback works on what the scan left, also when the scan failed.
    if (IsProcessRunning() && view.GetImageCount() == 0) {
        const fs::path fallback = MakeTempPdfName(folder);
        if (engine->WriteFallbackPdf(fallback, source) && IsProcessRunning())
            FillImageList(view, fallback, picture);
    }
    EndPreviewRun(view);
    engine.reset();
}

void RunAdvancedPreview(PreviewPageState& page, PageView& view, const fs::path& source, const fs::path& folder)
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
    view.SetControlText(id::kStatus, kRepairingStatus);

    const fs::path picture = folder / kThumbnailSourceName;
    if (engine->Run(source, repaired) == 1) {
        // The preview copy is the repaired file itself; rebuilding it would
        // take as long again.
        const fs::path previewCopy = folder / kPreviewCopyName;
        std::error_code ignored;
        fs::copy_file(repaired, previewCopy, fs::copy_options::overwrite_existing, ignored);
        page.m_strPreviewFile = previewCopy;
        view.SetProgressPos(id::kProgress, 1000);
        if (IsProcessRunning()) {
            FillImageList(view, repaired, picture);
            RemoveQuietly(repaired);
        }
    }
    if (IsProcessRunning() && view.GetImageCount() == 0) {
        const fs::path fallback = MakeTempPdfName(folder);
        auto standard = std::make_unique<CVarkelAdvanceModeRecCls>();
        standard->m_pNotifyWnd = &view;
        view.SetProgressRange(id::kProgress, 0, 1000);
        view.SetProgressPos(id::kProgress, 0);
        view.SetControlText(id::kStatus, kScanningStatus);
        if (standard->ScanPdfObjects(source)) {
            view.SetProgressPos(id::kProgress, 1000);
            if (IsProcessRunning() && standard->WriteFallbackPdf(fallback, source) && IsProcessRunning())
                FillImageList(view, fallback, picture);
        } else if (IsProcessRunning()) {
            page.m_strFailure = ScanFailureReason(source);
        }
    }
    EndPreviewRun(view);
    engine.reset();
}

bool FillImageList(PageView& view, const fs::path& pdf, const fs::path& picture)
{
    CPDFMgmtcls document;
    document.SetLibraryMessages(RunLibraryMessages());
    // The repaired file keeps the source's encryption, and so its password.
    document.SetPassword(TheRecoveryJob().m_strPassword);
    document.SetFastPng(true);
    if (!document.OpenDocument(pdf)) {
        document.CloseDocument();
        return false;
    }
    if (document.GetObjectCount() == 0) {
        document.CloseDocument();
        return false;
    }
    view.SetProgressPos(id::kProgress, 0);
    view.SetControlText(id::kStatus, kExtractingStatus);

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
        MakePageThumbnails(document, pdf, picture.parent_path(), thumbnails, [&](const PageThumbnail& made) {
            if (!made.image.isNull())
                list(made.image, made.stored);
            else
                leftOut.NotePage(made.page, made.failedForMemory, made.failedForSize);
            view.SetProgressPos(id::kProgress, made.page);
        });
        view.SetProgressPos(id::kProgress, pages);
    }

    const int objects = document.GetObjectCount();
    view.SetProgressRange(id::kProgress, 0, objects);
    for (int i = 0; i < objects && IsProcessRunning(); ++i) {
        if (document.IsImageObject(i)) {
            if (document.ExtractImage(i, picture)) {
                const QImage thumbnail = MakeThumbnail(picture);
                const fs::path stored = thumbnails / ("image" + std::to_string(i) + ".png");
                if (!thumbnail.isNull())
                    list(thumbnail, StoreThumbnail(thumbnail, stored) ? stored : fs::path());
            } else {
                leftOut.NoteImage(document);
            }
        }
        view.SetProgressPos(id::kProgress, i);
    }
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
