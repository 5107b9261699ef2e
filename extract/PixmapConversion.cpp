/*
 * Converts 8-bit pixmaps between the sample layouts that decoding, drawing and writing use.
 * Decoded images are brought to four components through the library's colour conversion and, where
 * alpha is still lacking, a copy that adds it. Drawn rasters go one of two ways: their colour is
 * divided by alpha in place, or they are blended over white into a plain RGB buffer. Rows are
 * always reached through the stride, since a pixmap's rows may be padded.
 */
#include "extract/PixmapConversion.h"

#include <cstddef>

namespace extract {
namespace {

// Expects colour in the first three components. The source advances by its own n and the copy by
// 4; the origin is carried over so that the copy keeps its position.
fz_pixmap* WithOpaqueAlpha(fz_context* ctx, fz_pixmap* rgb)
{
    fz_pixmap* out = fz_new_pixmap(ctx, rgb->colorspace, rgb->w, rgb->h, nullptr, 1);
    out->x = rgb->x;
    out->y = rgb->y;
    for (int y = 0; y < rgb->h; ++y) {
        const unsigned char* from = rgb->samples + y * rgb->stride;
        unsigned char* to = out->samples + y * out->stride;
        for (int x = 0; x < rgb->w; ++x, from += rgb->n, to += 4) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            to[3] = 255;
        }
    }
    return out;
}

}  // namespace

fz_pixmap* ToRgbWithAlpha(fz_context* ctx, fz_pixmap* pixmap)
{
    // Taking a reference lets the caller drop the result the same way on every path.
    if (!pixmap->colorspace)
        return fz_keep_pixmap(ctx, pixmap);
    fz_colorspace* rgb = fz_device_rgb(ctx);
    if (pixmap->colorspace == rgb && pixmap->s == 0)
        return pixmap->alpha ? fz_clone_pixmap(ctx, pixmap) : WithOpaqueAlpha(ctx, pixmap);
    fz_pixmap* converted = fz_convert_pixmap(ctx, pixmap, rgb, nullptr, nullptr, fz_default_color_params, 1);
    // The conversion keeps alpha only where the source had it, so an opaque image still needs the
    // second copy below.
    if (converted->alpha)
        return converted;
    fz_pixmap* withAlpha = nullptr;
    fz_var(withAlpha);
    fz_try(ctx)
        withAlpha = WithOpaqueAlpha(ctx, converted);
    fz_always(ctx)
        fz_drop_pixmap(ctx, converted);
    fz_catch(ctx)
        fz_rethrow(ctx);
    return withAlpha;
}

// Alpha is the last component. Each colour becomes colour * 255 / alpha, rounded by adding half of
// alpha: 64 at alpha 128 gives (16320 + 64) / 128 = 128. A second run would turn that 128 into
// 255.
void UnpremultiplyAlpha(fz_pixmap* pixmap)
{
    if (!pixmap->alpha || pixmap->n < 2)
        return;
    const int colours = pixmap->n - 1;
    for (int y = 0; y < pixmap->h; ++y) {
        unsigned char* pixel = pixmap->samples + y * pixmap->stride;
        for (int x = 0; x < pixmap->w; ++x, pixel += pixmap->n) {
            const unsigned alpha = pixel[colours];
            // Alpha 0 would divide by zero, and at 255 the colour is already straight.
            if (alpha == 0 || alpha == 255)
                continue;
            for (int k = 0; k < colours; ++k) {
                const unsigned value = (pixel[k] * 255u + alpha / 2) / alpha;
                // A colour above its alpha would not fit a byte: 130 at alpha 128 gives 259, held
                // at 255.
                pixel[k] = static_cast<unsigned char>(value > 255 ? 255 : value);
            }
        }
    }
}

// As colour is already multiplied by alpha, blending only adds the white that shows through, 255 -
// alpha: 64 at alpha 128 becomes 64 + 127 = 191, and a fully transparent pixel becomes 255.
void CopyOverWhite(const fz_pixmap* raster, unsigned char* rgb)
{
    for (int y = 0; y < raster->h; ++y) {
        const unsigned char* pixel = raster->samples + static_cast<std::ptrdiff_t>(y) * raster->stride;
        for (int x = 0; x < raster->w; ++x, pixel += 4, rgb += 3) {
            // Premultiplied colour never exceeds its alpha, so this stays in range.
            const unsigned white = 255u - pixel[3];
            rgb[0] = static_cast<unsigned char>(pixel[0] + white);
            rgb[1] = static_cast<unsigned char>(pixel[1] + white);
            rgb[2] = static_cast<unsigned char>(pixel[2] + white);
        }
    }
}

}  // namespace extract
