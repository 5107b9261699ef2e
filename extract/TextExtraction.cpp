// The document's text through the library's structured text, page by page.
#include "extract/CPDFMgmtcls.h"
#include "extract/LibraryContext.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <system_error>

namespace {

// The text of one page; an empty buffer when the page cannot be read, so
// that the pages after it keep their places.
fz_buffer* PageText(fz_context* ctx, pdf_document* doc, int index)
{
    fz_page* page = nullptr;
    fz_stext_page* text = nullptr;
    fz_buffer* buffer = nullptr;
    fz_var(page);
    fz_var(text);
    fz_var(buffer);
    fz_try(ctx) {
        page = fz_load_page(ctx, reinterpret_cast<fz_document*>(doc), index);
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
    fz_output* out = nullptr;
    fz_buffer* text = nullptr;
    int error = 0;
    int created = 0;
    fz_var(out);
    fz_var(text);
    fz_var(error);
    fz_var(created);
    fz_try(ctx) {
        out = fz_new_output_with_path(ctx, textFile.c_str(), 0);
        created = 1;
        for (int i = 0; i < m_nPageCount; ++i) {
            if (i > 0)
                fz_write_byte(ctx, out, '\f');
            text = PageText(ctx, m_pXref, i);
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
    m_nError = error;
    if (error != 0 && created) {
        std::error_code ignored;
        std::filesystem::remove(textFile, ignored);
    }
    return error == 0;
}
