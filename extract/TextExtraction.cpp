// The document's text through the library's structured text, page by page.
#include "extract/CPDFMgmtcls.h"
#include "extract/LibraryContext.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace {

// The text file behind the library's output, written through stdio so that
// a refused write keeps the system's reason (a full disk).
struct TextFile {
    std::FILE* file = nullptr;
    int error = 0;
};

void WriteTextFile(fz_context* ctx, void* state, const void* data, size_t size)
{
    auto* text = static_cast<TextFile*>(state);
    if (std::fwrite(data, 1, size, text->file) != size) {
        text->error = errno;
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot write the text: %s", std::strerror(text->error));
    }
}

void CloseTextFile(fz_context* ctx, void* state)
{
    auto* text = static_cast<TextFile*>(state);
    std::FILE* file = text->file;
    text->file = nullptr;
    if (std::fclose(file) != 0) {
        text->error = errno;
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot write the text: %s", std::strerror(text->error));
    }
}

void DropTextFile(fz_context*, void* state)
{
    auto* text = static_cast<TextFile*>(state);
    if (text->file)
        std::fclose(text->file);
    text->file = nullptr;
}

// The text of one page; an empty buffer when the page cannot be read, so
// that the pages after it keep their places. Running the page loads its
// images, so those too large to decode are held back first.
fz_buffer* PageText(fz_context* ctx, pdf_document* doc, int index, extract::OversizedImages& oversized,
                    int64_t maxPixels)
{
    fz_page* page = nullptr;
    fz_stext_page* text = nullptr;
    fz_buffer* buffer = nullptr;
    fz_var(page);
    fz_var(text);
    fz_var(buffer);
    fz_try(ctx) {
        page = fz_load_page(ctx, reinterpret_cast<fz_document*>(doc), index);
        if (!oversized.HoldBack(ctx, doc, reinterpret_cast<pdf_page*>(page)->obj, maxPixels))
            fz_throw(ctx, FZ_ERROR_GENERIC, "page %d: an image too large to decode could not be held back", index + 1);
        text = fz_new_stext_page_from_page(ctx, page, nullptr);
        buffer = fz_new_buffer_from_stext_page(ctx, text);
    }
    fz_always(ctx) {
        fz_drop_stext_page(ctx, text);
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx) {
        fz_rethrow_if(ctx, FZ_ERROR_MEMORY);
        buffer = fz_new_buffer(ctx, 1);
    }
    return buffer;
}

}  // namespace

bool CPDFMgmtcls::ExtractText(const std::filesystem::path& textFile)
{
    StartCall();
    if (!m_pXref)
        return false;
    fz_context* ctx = m_pContext;
    TextFile file;
    file.file = std::fopen(textFile.c_str(), "wb");
    if (!file.file) {
        m_nWriteError = errno;
        m_nError = FZ_ERROR_GENERIC;
        return false;
    }
    fz_output* out = nullptr;
    fz_buffer* text = nullptr;
    int error = 0;
    fz_var(out);
    fz_var(text);
    fz_var(error);
    fz_try(ctx) {
        out = fz_new_output(ctx, 0, &file, WriteTextFile, CloseTextFile, DropTextFile);
        for (int i = 0; i < m_nPageCount; ++i) {
            if (i > 0)
                fz_write_byte(ctx, out, '\f');
            text = PageText(ctx, m_pXref, i, m_oversized, m_nMaxPixels);
            fz_write_buffer(ctx, out, text);
            fz_drop_buffer(ctx, text);
            text = nullptr;
            fz_shrink_store(ctx, 50);
        }
        fz_close_output(ctx, out);
    }
    fz_always(ctx) {
        fz_drop_buffer(ctx, text);
        fz_drop_output(ctx, out);
    }
    fz_catch(ctx)
        error = extract::CaughtError(ctx);
    // The output was not made: the file is closed here.
    if (!out)
        DropTextFile(ctx, &file);
    m_nError = error;
    m_nWriteError = file.error;
    if (error != 0) {
        std::error_code ignored;
        std::filesystem::remove(textFile, ignored);
    }
    return error == 0;
}
