// Finding image objects by number and writing each one decoded.
#include "extract/CPDFMgmtcls.h"
#include "extract/LibraryContext.h"
#include "extract/MemoryLimit.h"
#include "extract/PixmapConversion.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The library keeps every object it loads for as long as the document is
// open. A walk over every object for the few images would so keep a copy of
// the whole file, as parsed objects, in memory: one read only for this test
// is let go again, as the library itself lets go of objects nothing else
// holds (an object of an object stream stays, since its stream would
// otherwise be read again for each of its neighbours).
void ForgetLoadedObject(fz_context* ctx, pdf_document* doc, int number, pdf_obj* object)
{
    // A load may have rebuilt the table: the entry is looked up again.
    pdf_xref_entry* entry = pdf_get_xref_entry(ctx, doc, number);
    if (!entry || entry->type != 'n' || entry->obj != object || entry->stm_buf)
        return;
    // Held by the table and by the caller alone.
    if (pdf_obj_refs(ctx, object) != 2)
        return;
    pdf_drop_obj(ctx, entry->obj);
    entry->obj = nullptr;
}

}  // namespace

bool CPDFMgmtcls::IsImageObject(int number)
{
    StartCall();
    if (!m_pXref)
        return false;
    fz_context* ctx = m_pContext;
    pdf_obj* object = nullptr;
    int image = 0;
    int error = 0;
    fz_var(object);
    fz_var(image);
    fz_var(error);
    fz_try(ctx) {
        // A number the table lists as free holds nothing: a document whose
        // numbers run into the millions is mostly such numbers.
        const pdf_xref_entry* entry = number > 0 && number < pdf_xref_len(ctx, m_pXref)
                                          ? pdf_get_xref_entry(ctx, m_pXref, number)
                                          : nullptr;
        const bool wasLoaded = entry && entry->obj;
        if (!entry || entry->type == 'n' || entry->type == 'o')
            object = pdf_load_object(ctx, m_pXref, number);
        pdf_obj* subtype = pdf_dict_get(ctx, object, PDF_NAME(Subtype));
        image = pdf_is_name(ctx, subtype) && std::strcmp(pdf_to_name(ctx, subtype), "Image") == 0;
        if (!image && !wasLoaded)
            ForgetLoadedObject(ctx, m_pXref, number, object);
    }
    fz_always(ctx)
        pdf_drop_obj(ctx, object);
    fz_catch(ctx)
        error = extract::CaughtError(ctx);
    m_nError = MemoryErrorOr(error);
    return m_nError == 0 && image;
}

namespace {

// The image as a page shows it, at its own size over opaque white: its soft
// mask or mask applied as the page would (a clip by the mask), a stencil mask
// painted in black. Throws like MuPDF.
fz_pixmap* DrawnOverWhite(fz_context* ctx, fz_image* image)
{
    fz_pixmap* canvas = fz_new_pixmap(ctx, fz_device_rgb(ctx), image->w, image->h, nullptr, 1);
    fz_device* device = nullptr;
    fz_var(device);
    fz_try(ctx) {
        fz_clear_pixmap_with_value(ctx, canvas, 255);
        device = fz_new_draw_device(ctx, fz_identity, canvas);
        // An image fills the unit square; scaled to its own pixels, one to one.
        const fz_matrix toPixels = fz_scale(static_cast<float>(image->w), static_cast<float>(image->h));
        if (image->mask)
            fz_clip_image_mask(ctx, device, image->mask, toPixels, fz_infinite_rect);
        if (image->colorspace) {
            fz_fill_image(ctx, device, image, toPixels, 1, fz_default_color_params);
        } else {
            const float black[3] = {0, 0, 0};
            fz_fill_image_mask(ctx, device, image, toPixels, fz_device_rgb(ctx), black, 1, fz_default_color_params);
        }
        if (image->mask)
            fz_pop_clip(ctx, device);
        fz_close_device(ctx, device);
    }
    fz_always(ctx)
        fz_drop_device(ctx, device);
    fz_catch(ctx) {
        fz_drop_pixmap(ctx, canvas);
        fz_rethrow(ctx);
    }
    return canvas;
}

}  // namespace

bool CPDFMgmtcls::ExtractImage(int number, const std::filesystem::path& file)
{
    return WriteImage(number, file, false);
}

bool CPDFMgmtcls::ExtractImageAsShown(int number, const std::filesystem::path& file)
{
    return WriteImage(number, file, true);
}

bool CPDFMgmtcls::WriteImage(int number, const std::filesystem::path& file, bool asShown)
{
    StartCall();
    if (!m_pXref)
        return false;
    fz_context* ctx = m_pContext;
    pdf_obj* reference = nullptr;
    fz_image* image = nullptr;
    fz_pixmap* decoded = nullptr;
    fz_pixmap* pixmap = nullptr;
    int error = 0;
    fz_var(reference);
    fz_var(image);
    fz_var(decoded);
    fz_var(pixmap);
    fz_var(error);
    fz_try(ctx) {
        // The decoders allocate for what the coded data claims.
        const std::string& refusal = m_oversized.Refusal(ctx, m_pXref, number, m_nMaxPixels);
        if (!refusal.empty()) {
            m_bOverSize = true;
            m_strSizeRefusal = "image " + std::to_string(number) + ": " + refusal;
            fz_throw(ctx, FZ_ERROR_GENERIC, "image %d is too large to extract: %s", number, refusal.c_str());
        }
        reference = pdf_new_indirect(ctx, m_pXref, number, 0);
        image = pdf_load_image(ctx, m_pXref, reference);
        // Decoding allocates all of what the dictionary claims.
        if (static_cast<int64_t>(image->w) * image->h > m_nMaxPixels) {
            m_bOverSize = true;
            fz_throw(ctx, FZ_ERROR_GENERIC, "image of %d x %d pixels is too large to extract", image->w, image->h);
        }
        if (asShown) {
            pixmap = DrawnOverWhite(ctx, image);
        } else {
            decoded = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr);
            pixmap = extract::ToRgbWithAlpha(ctx, decoded);
        }
        extract::UnpremultiplyAlpha(pixmap);
    }
    fz_always(ctx) {
        fz_drop_pixmap(ctx, decoded);
        fz_drop_image(ctx, image);
        pdf_drop_obj(ctx, reference);
    }
    fz_catch(ctx)
        error = extract::CaughtError(ctx);
    // An image the decoder padded where it was refused memory is skipped.
    m_nError = MemoryErrorOr(error);
    if (m_nError != 0) {
        fz_drop_pixmap(ctx, pixmap);
        return false;
    }

    const bool asPam = pixmap->n > 4;
    char name[32];
    std::snprintf(name, sizeof name, asPam ? "img-%04d.pam" : "img-%04d.png", number);
    std::printf("extracting image %s\n", name);
    const int written = asPam ? write_pam(ctx, pixmap, file, false) : write_png(ctx, pixmap, file, true, m_nPngLevel);
    m_nWriteError = written == 0 ? 0 : errno;
    fz_drop_pixmap(ctx, pixmap);
    m_nError = written;
    return written == 0;
}
