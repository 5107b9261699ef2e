#pragma once
// A device in front of the draw device that passes everything on except
// images of more pixels than a cap. Decoding an image costs its full size in
// memory and time whatever the scale it is drawn at, so a damaged page that
// names a huge image is drawn without it.
#include <mupdf/fitz.h>

#include <cstdint>

namespace extract {

// Draws through to `target`, which the caller keeps and drops; closing this
// device closes it. Each image left out is named in a library warning.
fz_device* NewImageCapDevice(fz_context* ctx, fz_device* target, int64_t maxPixels);

}  // namespace extract
