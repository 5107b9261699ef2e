#pragma once
// Whether an image object may be handed to its decoder: the JPEG 2000,
// JPEG, JBIG2 and CCITT decoders allocate for the size their coded data
// declares (the first two outside the library's allowance), whatever the
// image's dictionary says, so that size is read from the data first.
#include <mupdf/pdf.h>

#include <cstdint>
#include <string>

namespace extract {

// Why image object `number` is not to be decoded: its own coded data, or
// its soft mask's or mask's, claims more than `maxPixels` pixels, or more
// memory outside the allowance than the allowance has left ("its JPEG 2000
// data claims 60000 x 60000 pixels"). Empty when it may be decoded, also
// when its header cannot be read (the decoder then fails on its own). Throws
// like MuPDF only when the library's memory runs out.
std::string OversizedCodedImage(fz_context* ctx, pdf_document* doc, int number, int64_t maxPixels);

}  // namespace extract
