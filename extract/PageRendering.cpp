// One page at 72 dpi into a transparent RGBA raster, written as PNG.
#include "extract/CPDFMgmtcls.h"
#include "extract/ImageCapDevice.h"
#include "extract/LibraryContext.h"
#include "extract/PixmapConversion.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

namespace {

// The page's Rotate value (inherited), snapped to 0, 90, 180 or 270.
int PageRotation(fz_context* ctx, pdf_page* page)
{
    int rotate = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, page->obj, PDF_NAME(Rotate))) % 360;
    if (rotate < 0)
        rotate += 360;
    return 90 * ((rotate + 45) / 90) % 360;
}

// One point becomes one pixel; the page is turned upright on a y axis that
// runs downwards, then rotated as the page asks.
fz_matrix PageMatrix(fz_rect box, int rotation)
{
    fz_matrix matrix = fz_concat(fz_translate(0, -box.y1), fz_scale(1, -1));
    matrix = fz_concat(matrix, fz_rotate(static_cast<float>(rotation)));
    return fz_concat(matrix, fz_rotate(0));
}

// Draws what the page's contents allow, without images of more than
// maxPixels; an error in them ends the drawing but keeps what was drawn. The
// library applies its own page transform first; it is undone so that
// `matrix` is the whole of what is applied.
void DrawPage(fz_context* ctx, pdf_page* page, fz_pixmap* raster, fz_matrix libraryTransform, fz_matrix matrix,
              int64_t maxPixels)
{
    const fz_matrix run = fz_concat(fz_invert_matrix(libraryTransform), matrix);

    fz_device* draw = fz_new_draw_device(ctx, fz_identity, raster);
    fz_device* device = nullptr;
    fz_var(device);
    fz_try(ctx) {
        device = extract::NewImageCapDevice(ctx, draw, maxPixels);
        fz_try(ctx)
            pdf_run_page(ctx, page, device, run, nullptr);
        fz_catch(ctx)
            fz_rethrow_if(ctx, FZ_ERROR_MEMORY);
        fz_close_device(ctx, device);
    }
    fz_always(ctx) {
        fz_drop_device(ctx, device);
        fz_drop_device(ctx, draw);
    }
    fz_catch(ctx)
        fz_rethrow(ctx);
}

}  // namespace

bool CPDFMgmtcls::RenderPage(int pageNumberFrom1, const std::filesystem::path& png)
{
    StartCall();
    if (!m_pXref)
        return false;
    fz_context* ctx = m_pContext;
    pdf_page* page = nullptr;
    fz_pixmap* raster = nullptr;
    int error = 0;
    fz_var(page);
    fz_var(raster);
    fz_var(error);
    fz_try(ctx) {
        if (pageNumberFrom1 < 1 || pageNumberFrom1 > m_nPageCount)
            fz_throw(ctx, FZ_ERROR_GENERIC, "page %d out of range (1 to %d)", pageNumberFrom1, m_nPageCount);
        page = pdf_load_page(ctx, m_pXref, pageNumberFrom1 - 1);
        fz_rect box;
        fz_matrix libraryTransform;
        pdf_page_transform(ctx, page, &box, &libraryTransform);
        const fz_matrix matrix = PageMatrix(box, PageRotation(ctx, page));
        const fz_irect target = fz_round_rect(fz_transform_rect(box, matrix));
        const int64_t width = static_cast<int64_t>(target.x1) - target.x0;
        const int64_t height = static_cast<int64_t>(target.y1) - target.y0;
        const bool tooLarge = width > kMaxRasterSide || height > kMaxRasterSide || width * height > m_nMaxPixels;
        if (width < 1 || height < 1 || tooLarge) {
            m_bOverSize = tooLarge;
            fz_throw(ctx, FZ_ERROR_GENERIC, "page %d would be %lld x %lld pixels, not rendered", pageNumberFrom1,
                     static_cast<long long>(width), static_cast<long long>(height));
        }
        if (!m_oversized.HoldBack(ctx, m_pXref, page->obj, m_nMaxPixels)) {
            m_bOverSize = true;
            fz_throw(ctx, FZ_ERROR_GENERIC, "page %d not rendered: an image too large to decode could not be held back",
                     pageNumberFrom1);
        }
        raster = fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), target, nullptr, 1);
        fz_clear_pixmap(ctx, raster);
        DrawPage(ctx, page, raster, libraryTransform, matrix, m_nMaxPixels);
        extract::UnpremultiplyAlpha(raster);
    }
    fz_always(ctx)
        fz_drop_page(ctx, reinterpret_cast<fz_page*>(page));
    fz_catch(ctx)
        error = extract::CaughtError(ctx);

    // A page the library drew without what it could not allocate is not shown.
    error = MemoryErrorOr(error);
    if (error == 0) {
        error = write_png(ctx, raster, png, true, m_nPngLevel);
        m_nWriteError = error == 0 ? 0 : errno;
    }
    fz_drop_pixmap(ctx, raster);
    // Only the document's store carries over to the next page; keep what
    // was used most recently and flush the repeated-warning line.
    fz_purge_glyph_cache(ctx);
    fz_shrink_store(ctx, 50);
    fz_flush_warnings(ctx);
    m_nError = error;
    return error == 0;
}
