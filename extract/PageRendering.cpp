// Pages drawn for the caller: at 72 dpi into an RGBA PNG file, or fitted to
// a box into memory over white.
#include "extract/CPDFMgmtcls.h"
#include "extract/LibraryContext.h"
#include "extract/PageDrawing.h"
#include "extract/PixmapConversion.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

// Places and draws the page, then folds quiet memory refusals into the error. The caller must have
// called StartCall, so that only refusals from this call count, and must hold an open context. It
// gets either a raster it has to drop with error 0, or null with error set.
fz_pixmap* CPDFMgmtcls::DrawnPage(int pageNumberFrom1, int fitWidth, int fitHeight, int& error)
{
    fz_context* ctx = m_pContext;
    pdf_page* page = nullptr;
    fz_pixmap* raster = nullptr;
    error = 0;
    // Both are assigned inside fz_try and read after it, where an error arrives by longjmp;
    // without fz_var their values could be stale.
    fz_var(page);
    fz_var(raster);
    fz_try(ctx) {
        if (pageNumberFrom1 < 1 || pageNumberFrom1 > m_nPageCount)
            fz_throw(ctx, FZ_ERROR_GENERIC, "page %d out of range (1 to %d)", pageNumberFrom1, m_nPageCount);
        page = pdf_load_page(ctx, m_pXref, pageNumberFrom1 - 1);
        const extract::PagePlacement placement =
            extract::PlacePage(ctx, page, {fitWidth, fitHeight}, {kMaxRasterSide, m_nMaxPixels}, m_bOverSize);
        raster = extract::DrawPlacedPage(ctx, page, placement, m_nMaxPixels);
    }
    fz_always(ctx)
        fz_drop_page(ctx, reinterpret_cast<fz_page*>(page));
    fz_catch(ctx)
        error = extract::CaughtError(ctx);
    // A page the library drew without what it could not allocate is not shown.
    error = MemoryErrorOr(error);
    // A raster can exist here although nothing was thrown: MemoryErrorOr turns a refused
    // allocation into FZ_ERROR_MEMORY even when the drawing itself finished.
    if (error != 0) {
        fz_drop_pixmap(ctx, raster);
        return nullptr;
    }
    return raster;
}

bool CPDFMgmtcls::RenderPage(int pageNumberFrom1, const std::filesystem::path& png)
{
    // Sets m_nError to -1, which is what remains if there is no document and the call returns
    // early.
    StartCall();
    if (!m_pXref)
        return false;
    fz_context* ctx = m_pContext;
    int error = 0;
    fz_pixmap* raster = DrawnPage(pageNumberFrom1, 0, 0, error);
    if (raster) {
        // Changes the samples in place, so it has to come before the write and run only once.
        extract::UnpremultiplyAlpha(raster);
        error = write_png(ctx, raster, png, true, m_nPngLevel);
        // errno is taken straight after the write, before the clean-up below can change it.
        m_nWriteError = error == 0 ? 0 : errno;
    }
    fz_drop_pixmap(ctx, raster);
    extract::EndOfPage(ctx);
    m_nError = error;
    return error == 0;
}

bool CPDFMgmtcls::DrawPageFitted(int pageNumberFrom1, int fitWidth, int fitHeight, PageRaster& drawn)
{
    StartCall();
    drawn.width = 0;
    drawn.height = 0;
    // A box side of 0 would make PlacePage skip the fitting and draw at 72 dpi, so it is refused
    // here. On failure width and height stay 0 while rgb is left as it was, so a caller must go by
    // the size.
    if (!m_pXref || fitWidth < 1 || fitHeight < 1)
        return false;
    fz_context* ctx = m_pContext;
    int error = 0;
    fz_pixmap* raster = DrawnPage(pageNumberFrom1, fitWidth, fitHeight, error);
    if (raster) {
        try {
            // Three bytes a pixel without row padding: 200 x 100 takes 60000. The cast comes first
            // so that the product is not computed in int.
            drawn.rgb.resize(static_cast<size_t>(raster->w) * raster->h * 3);
        } catch (...) {
            // The raster is a bare library reference that no destructor releases, so it is dropped
            // before the exception leaves.
            fz_drop_pixmap(ctx, raster);
            throw;
        }
        extract::CopyOverWhite(raster, drawn.rgb.data());
        drawn.width = raster->w;
        drawn.height = raster->h;
    }
    fz_drop_pixmap(ctx, raster);
    extract::EndOfPage(ctx);
    m_nError = error;
    return error == 0;
}
