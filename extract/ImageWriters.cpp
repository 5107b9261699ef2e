// The two image encoders: every rendered page and every extracted image
// reaches the disk through them.
#include "extract/CPDFMgmtcls.h"
#include "extract/LibraryContext.h"
#include "extract/PngEncoder.h"

#include <mupdf/fitz.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace {

constexpr const char* kPngFunction = "CPDFMgmtcls::write_png";
constexpr const char* kPamFunction = "CPDFMgmtcls::write_pam";

// Components written per pixel: the alpha (last) one only when saved.
int WrittenComponents(const fz_pixmap* pixmap, bool saveAlpha)
{
    return !saveAlpha && pixmap->n > 1 ? pixmap->n - 1 : pixmap->n;
}

// Buffers from the context's allocator, so a failure is an error code
// rather than an exception, and freed on every path.
class ContextBuffer {
public:
    ContextBuffer(fz_context* ctx, size_t size)
        : m_ctx(ctx), m_data(static_cast<unsigned char*>(fz_malloc_no_throw(ctx, size ? size : 1))) {}
    ~ContextBuffer() { fz_free(m_ctx, m_data); }
    ContextBuffer(const ContextBuffer&) = delete;
    ContextBuffer& operator=(const ContextBuffer&) = delete;
    unsigned char* data() const { return m_data; }

private:
    fz_context* m_ctx;
    unsigned char* m_data;
};

// A file written start to end; a file that could not be written completely
// is removed instead of being left short (or empty), and the system's reason
// is kept.
class OutputFile {
public:
    explicit OutputFile(const std::filesystem::path& path)
        : m_path(path), m_file(std::fopen(path.c_str(), "wb")), m_error(m_file ? 0 : errno) {}
    ~OutputFile()
    {
        if (m_file)
            Finish();
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool IsOpen() const { return m_file != nullptr; }
    void Write(const void* data, size_t size)
    {
        if (m_ok && size && std::fwrite(data, 1, size, m_file) != size) {
            m_ok = false;
            m_error = errno;
        }
    }
    void Write(const std::string& text) { Write(text.data(), text.size()); }
    // Closes the file; false (and no file left) when any write failed.
    bool Finish()
    {
        if (std::fclose(m_file) != 0 && m_ok) {
            m_ok = false;
            m_error = errno;
        }
        m_file = nullptr;
        if (!m_ok) {
            std::error_code ignored;
            std::filesystem::remove(m_path, ignored);
        }
        return m_ok;
    }
    // The system's error number of the failed open, write or close.
    int Error() const { return m_error; }

private:
    std::filesystem::path m_path;
    std::FILE* m_file;
    int m_error;
    bool m_ok = true;
};

// A writer's failure before any file: errno 0, as no write was refused.
int NotWritten(int error)
{
    errno = 0;
    return error;
}

// A writer's failure to store its file: the error, with errno left holding
// the system's reason for the caller to name.
int WriteFailure(fz_context* ctx, const char* function, const char* step, const std::filesystem::path& file,
                 int systemError)
{
    const int code = extract::RaiseError(ctx, FZ_ERROR_GENERIC, function, "cannot %s file '%s': %s", step,
                                         file.c_str(), std::strerror(systemError));
    errno = systemError;
    return code;
}

std::string PamTupleType(int n, int written)
{
    if (written == 1)
        return "TUPLTYPE GRAYSCALE\n";
    if (written == 2 && n == 2)
        return "TUPLTYPE GRAYSCALE_ALPHA\n";
    if (written == 3 && n == 4)
        return "TUPLTYPE RGB\n";
    if (written == 4 && n == 4)
        return "TUPLTYPE RGB_ALPHA\n";
    return {};
}

}  // namespace

int CPDFMgmtcls::write_png(fz_context* ctx, fz_pixmap* pixmap, const std::filesystem::path& file, bool saveAlpha,
                           int compressionLevel)
{
    const int n = pixmap->n;
    if (n != 1 && n != 2 && n != 4)
        return NotWritten(
            extract::RaiseError(ctx, FZ_ERROR_GENERIC, kPngFunction, "pixmap must be grayscale or rgb to write as png"));
    const extract::PngImage image{pixmap->samples, pixmap->w, pixmap->h, pixmap->stride, n,
                                  WrittenComponents(pixmap, saveAlpha)};
    size_t filteredSize = 0;
    size_t fileSize = 0;
    if (!extract::PngBufferSizes(image, filteredSize, fileSize))
        return NotWritten(extract::RaiseError(ctx, FZ_ERROR_GENERIC, kPngFunction,
                                              "image of %d x %d pixels cannot be written as png", pixmap->w, pixmap->h));

    ContextBuffer filtered(ctx, filteredSize);
    ContextBuffer bytes(ctx, filtered.data() ? fileSize : 0);
    if (!filtered.data() || !bytes.data())
        return NotWritten(extract::RaiseError(ctx, FZ_ERROR_MEMORY, kPngFunction,
                                              "cannot allocate buffers for %llu bytes of image data",
                                              static_cast<unsigned long long>(filteredSize)));
    const size_t length = extract::EncodePng(image, compressionLevel, filtered.data(), bytes.data());
    if (length == 0)
        return NotWritten(extract::RaiseError(ctx, FZ_ERROR_GENERIC, kPngFunction, "cannot compress image data"));

    OutputFile out(file);
    if (!out.IsOpen()) {
        errno = out.Error();
        return -1;
    }
    out.Write(bytes.data(), length);
    if (!out.Finish())
        return WriteFailure(ctx, kPngFunction, "write", file, out.Error());
    return 0;
}

int CPDFMgmtcls::write_pam(fz_context* ctx, fz_pixmap* pixmap, const std::filesystem::path& file, bool saveAlpha)
{
    const int n = pixmap->n;
    const int written = WrittenComponents(pixmap, saveAlpha);
    OutputFile out(file);
    if (!out.IsOpen())
        return WriteFailure(ctx, kPamFunction, "open", file, out.Error());
    std::string header = "P7\nWIDTH " + std::to_string(pixmap->w) + "\nHEIGHT " + std::to_string(pixmap->h) +
                         "\nDEPTH " + std::to_string(written) + "\nMAXVAL 255\n";
    if (pixmap->colorspace)
        header += std::string("# COLORSPACE ") + fz_colorspace_name(ctx, pixmap->colorspace) + "\n";
    header += PamTupleType(n, written) + "ENDHDR\n";
    out.Write(header);
    for (int y = 0; y < pixmap->h; ++y) {
        const unsigned char* pixel = pixmap->samples + y * pixmap->stride;
        if (written == n) {
            out.Write(pixel, static_cast<size_t>(pixmap->w) * n);
            continue;
        }
        for (int x = 0; x < pixmap->w; ++x, pixel += n)
            out.Write(pixel, written);
    }
    if (!out.Finish())
        return WriteFailure(ctx, kPamFunction, "write", file, out.Error());
    return 0;
}
