#pragma once
// Pixmap shapes the writers expect from what MuPDF decodes and draws.
#include <mupdf/fitz.h>

namespace extract {

// An image pixmap as RGB with alpha (n = 4): colour spaces other than
// DeviceRGB are converted and an opaque alpha channel is added where the
// decoded image has none. The result is a pixmap of its own (the decoded one
// may sit in the library's store), except that a pixmap without colour
// space (a stencil mask, n = 1) comes back as a new reference to itself.
// Throws like MuPDF.
fz_pixmap* ToRgbWithAlpha(fz_context* ctx, fz_pixmap* pixmap);

// MuPDF keeps colour premultiplied by alpha; PNG wants it straight.
void UnpremultiplyAlpha(fz_pixmap* pixmap);

// An RGBA raster (colour premultiplied, n = 4) shown over opaque white, as
// rows of straight RGB into `rgb` (w * h * 3 bytes).
void CopyOverWhite(const fz_pixmap* raster, unsigned char* rgb);

}  // namespace extract
