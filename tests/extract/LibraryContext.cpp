/*
 * Gives tests a MuPDF context whose errors and warnings land in one list, in the order reported,
 * and pixmaps filled with known samples.
 */
#include "tests/extract/LibraryContext.h"

#include <cstring>
#include <stdexcept>

RecordingContext::RecordingContext(const fz_alloc_context* allocator)
    : m_ctx(fz_new_context(allocator, nullptr, FZ_STORE_DEFAULT))
{
    if (!m_ctx)
        throw std::runtime_error("cannot create a MuPDF context");
    // The library keeps a pointer to m_errors, so the object must stay where it is while the
    // context lives.
    fz_set_error_callback(m_ctx, Record, &m_errors);
    fz_set_warning_callback(m_ctx, Record, &m_errors);
}

RecordingContext::~RecordingContext()
{
    fz_drop_context(m_ctx);
}

void RecordingContext::Record(void* user, const char* message)
{
    static_cast<std::vector<std::string>*>(user)->push_back(message);
}

fz_pixmap* MakePixmap(fz_context* ctx, PixelKind kind, int w, int h, const std::vector<unsigned char>& samples)
{
    fz_colorspace* colorspace = nullptr;
    switch (kind) {
    case PixelKind::Mask: break;
    case PixelKind::GreyAlpha: colorspace = fz_device_gray(ctx); break;
    case PixelKind::Rgb:
    case PixelKind::RgbAlpha: colorspace = fz_device_rgb(ctx); break;
    case PixelKind::CmykAlpha: colorspace = fz_device_cmyk(ctx); break;
    }
    fz_pixmap* pixmap = fz_new_pixmap(ctx, colorspace, w, h, nullptr, kind != PixelKind::Rgb);
    // n counts the alpha channel: 1 for a mask, 2, 3, 4 and 5 for the other kinds in turn. A 3 x 2
    // RgbAlpha pixmap therefore needs 24 samples.
    if (samples.size() != static_cast<size_t>(w) * h * pixmap->n) {
        fz_drop_pixmap(ctx, pixmap);
        throw std::runtime_error("MakePixmap: wrong number of samples");
    }
    // Rows are copied singly because stride may be larger than w * n.
    for (int y = 0; y < h; ++y)
        std::memcpy(pixmap->samples + y * pixmap->stride, samples.data() + static_cast<size_t>(y) * w * pixmap->n,
                    static_cast<size_t>(w) * pixmap->n);
    return pixmap;
}
