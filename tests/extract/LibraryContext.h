#pragma once
// A MuPDF context for writer tests that records the errors the library
// reports, and pixmaps built from given samples.
#include <mupdf/fitz.h>

#include <string>
#include <vector>

class RecordingContext {
public:
    explicit RecordingContext(const fz_alloc_context* allocator = nullptr);
    ~RecordingContext();
    RecordingContext(const RecordingContext&) = delete;
    RecordingContext& operator=(const RecordingContext&) = delete;

    fz_context* get() const { return m_ctx; }
    const std::vector<std::string>& errors() const { return m_errors; }

private:
    static void Record(void* user, const char* message);
    std::vector<std::string> m_errors;
    fz_context* m_ctx = nullptr;
};

enum class PixelKind { Mask, GreyAlpha, Rgb, RgbAlpha, CmykAlpha };

// A w x h pixmap of the given kind filled with `samples` (row by row).
fz_pixmap* MakePixmap(fz_context* ctx, PixelKind kind, int w, int h, const std::vector<unsigned char>& samples);

// Drops the pixmap when the scope ends.
struct PixmapHolder {
    fz_context* ctx;
    fz_pixmap* pixmap;
    ~PixmapHolder() { fz_drop_pixmap(ctx, pixmap); }
};
