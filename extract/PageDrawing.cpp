#include "extract/PageDrawing.h"

#include "extract/ImageCapDevice.h"

#include <algorithm>
#include <cmath>

namespace extract {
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
    const fz_matrix matrix = fz_concat(fz_translate(0, -box.y1), fz_scale(1, -1));
    return fz_concat(matrix, fz_rotate(static_cast<float>(rotation)));
}

// The page at 72 dpi (`natural`) mapped onto whole pixels from the origin,
// fitted inside the box with its shape kept; each side at least one pixel.
fz_irect FittedTarget(fz_rect natural, PageFit fit, fz_matrix& matrix)
{
    const float width = natural.x1 - natural.x0;
    const float height = natural.y1 - natural.y0;
    const float scale = std::min(fit.fitWidth / width, fit.fitHeight / height);
    const int fittedWidth = std::clamp(static_cast<int>(std::lround(width * scale)), 1, fit.fitWidth);
    const int fittedHeight = std::clamp(static_cast<int>(std::lround(height * scale)), 1, fit.fitHeight);
    matrix = fz_concat(matrix, fz_translate(-natural.x0, -natural.y0));
    matrix = fz_concat(matrix, fz_scale(fittedWidth / width, fittedHeight / height));
    return fz_irect{0, 0, fittedWidth, fittedHeight};
}

// Draws what the page's contents allow, without images of more than
// maxPixels; an error in them ends the drawing but keeps what was drawn.
void DrawPage(fz_context* ctx, pdf_page* page, fz_pixmap* raster, fz_matrix run, int64_t maxPixels)
{
    fz_device* draw = fz_new_draw_device(ctx, fz_identity, raster);
    fz_device* device = nullptr;
    fz_var(device);
    fz_try(ctx) {
        device = NewImageCapDevice(ctx, draw, maxPixels);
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

PagePlacement PlacePage(fz_context* ctx, pdf_page* page, PageFit fit, PageLimits limits, bool& overSize)
{
    fz_rect box;
    fz_matrix libraryTransform;
    pdf_page_transform(ctx, page, &box, &libraryTransform);
    fz_matrix matrix = PageMatrix(box, PageRotation(ctx, page));
    const fz_rect natural = fz_transform_rect(box, matrix);
    fz_irect target = fz_round_rect(natural);
    const int64_t width = static_cast<int64_t>(target.x1) - target.x0;
    const int64_t height = static_cast<int64_t>(target.y1) - target.y0;
    const bool tooLarge = width > limits.maxSide || height > limits.maxSide || width * height > limits.maxPixels;
    if (width < 1 || height < 1 || tooLarge) {
        overSize = tooLarge;
        fz_throw(ctx, FZ_ERROR_GENERIC, "page %d would be %lld x %lld pixels, not rendered", page->super.number + 1,
                 static_cast<long long>(width), static_cast<long long>(height));
    }
    if (fit.fitWidth > 0 && fit.fitHeight > 0)
        target = FittedTarget(natural, fit, matrix);
    // The library applies its own page transform first; undone here, so
    // that `matrix` is the whole of what is applied.
    return PagePlacement{fz_concat(fz_invert_matrix(libraryTransform), matrix), target};
}

fz_pixmap* DrawPlacedPage(fz_context* ctx, pdf_page* page, const PagePlacement& placement, int64_t maxPixels)
{
    fz_pixmap* raster = fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), placement.target, nullptr, 1);
    fz_try(ctx) {
        fz_clear_pixmap(ctx, raster);
        DrawPage(ctx, page, raster, placement.run, maxPixels);
    }
    fz_catch(ctx) {
        fz_drop_pixmap(ctx, raster);
        fz_rethrow(ctx);
    }
    return raster;
}

}  // namespace extract
