#pragma once
// A page placed and drawn into a fresh raster, at one point a pixel (72 dpi)
// or scaled to fit a box; shared by the page renderings of the session.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstdint>

namespace extract {

// How large the page is drawn: at one point a pixel when the box is 0 x 0,
// otherwise scaled, up or down, to fit inside fitWidth x fitHeight pixels
// with its shape kept.
struct PageFit {
    int fitWidth = 0;
    int fitHeight = 0;
};

// What a page's size allows: the same whatever size it is drawn at.
struct PageLimits {
    int maxSide = 0;           // pixels a side at 72 dpi
    int64_t maxPixels = 0;     // pixels at 72 dpi, and of any one image drawn
};

// Where a page lands: the whole transform from its content to the raster
// (the library's own page transform undone) and the raster's pixels.
struct PagePlacement {
    fz_matrix run;
    fz_irect target;
};

// The page's placement at the size `fit` asks. A page without area, or one
// whose size at 72 dpi passes the limits, is refused with an error
// (`overSize` set for the latter), whatever the size it would be drawn at.
// Throws like MuPDF.
PagePlacement PlacePage(fz_context* ctx, pdf_page* page, PageFit fit, PageLimits limits, bool& overSize);

// The page drawn as placed on a fresh transparent RGBA raster (colour
// premultiplied, as the library keeps it), without images of more than
// maxPixels; an error in the page's contents ends the drawing but keeps
// what was drawn. The caller drops the raster. Throws like MuPDF.
fz_pixmap* DrawPlacedPage(fz_context* ctx, pdf_page* page, const PagePlacement& placement, int64_t maxPixels);

}  // namespace extract
