// The document session: the context, opening in repairing mode, counts and
// where the library's messages go.
#include "extract/CPDFMgmtcls.h"
#include "extract/FileStream.h"
#include "extract/LibraryContext.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens a regular file for reading; -1 for anything else (missing,
// unreadable, a folder, a device or a pipe, which would block the open).
int OpenRegularFile(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

CPDFMgmtcls::~CPDFMgmtcls()
{
    CloseDocument();
}

bool CPDFMgmtcls::OpenDocument(const std::filesystem::path& file)
{
    return Open(file, [this] { return extract::NewSessionContext(m_memory); });
}

bool CPDFMgmtcls::OpenDocumentBeside(const CPDFMgmtcls& other, const std::filesystem::path& file)
{
    if (&other == this || !other.m_pContext) {
        CloseDocument();
        StartCall();
        return false;
    }
    m_bLibraryMessages = other.m_bLibraryMessages;
    m_nMaxPixels = other.m_nMaxPixels;
    m_nPngLevel = other.m_nPngLevel;
    m_strPassword = other.m_strPassword;
    return Open(file, [this] { return extract::NewSessionContext(m_memory, FZ_STORE_DEFAULT / 4); });
}

template <typename MakeContext>
bool CPDFMgmtcls::Open(const std::filesystem::path& file, MakeContext makeContext)
{
    CloseDocument();
    StartCall();
    m_nFile = OpenRegularFile(file);
    if (m_nFile < 0)
        return false;
    m_pContext = makeContext();
    if (!m_pContext) {
        CloseDocument();
        return false;
    }
    ApplyMessageCallbacks();

    fz_context* ctx = m_pContext;
    fz_stream* stream = nullptr;
    pdf_document* doc = nullptr;
    int pages = 0;
    int error = 0;
    fz_var(stream);
    fz_var(doc);
    fz_var(pages);
    fz_var(error);
    fz_try(ctx) {
        stream = extract::OpenFileStream(ctx, m_nFile);
        doc = pdf_open_document_with_stream(ctx, stream);
        if (pdf_needs_password(ctx, doc) && !pdf_authenticate_password(ctx, doc, m_strPassword.c_str()))
            fz_throw(ctx, FZ_ERROR_GENERIC, "cannot authenticate password");
        // Rebuilding a table it could not read (one of more objects than
        // it numbers, for one), the library loads every object, from the
        // last down, to find the catalog and the document information, and
        // keeps them all: what nothing holds is let go.
        pdf_clear_xref(ctx, doc);
        pages = pdf_count_pages(ctx, doc);
    }
    fz_always(ctx)
        fz_drop_stream(ctx, stream);
    fz_catch(ctx)
        error = extract::CaughtError(ctx);

    m_pXref = doc;
    m_nError = MemoryErrorOr(error);
    m_nPageCount = m_nError == 0 && pages > 0 ? pages : 0;
    return m_nError == 0;
}

void CPDFMgmtcls::CloseDocument()
{
    if (m_pContext) {
        m_oversized.Release(m_pContext);
        pdf_drop_document(m_pContext, m_pXref);
        extract::DropSessionContext(m_pContext);
    }
    if (m_nFile >= 0)
        ::close(m_nFile);
    m_pXref = nullptr;
    m_pContext = nullptr;
    m_nFile = -1;
    m_nPageCount = 0;
}

int CPDFMgmtcls::GetObjectCount() const
{
    return m_pXref ? pdf_xref_len(m_pContext, m_pXref) : 0;
}

bool CPDFMgmtcls::FailedForMemory() const
{
    return m_nError == FZ_ERROR_MEMORY;
}

void CPDFMgmtcls::StartCall()
{
    m_nError = -1;
    m_memory.TakeRefusals();
    m_bOverSize = false;
    m_strSizeRefusal.clear();
    m_nWriteError = 0;
}

int CPDFMgmtcls::MemoryErrorOr(int error)
{
    const bool refused = m_memory.TakeRefusals() > 0;
    // What the library made of a part it could not allocate (a padded image)
    // must not be served from its cache to the next call. Only what nobody
    // holds is let go: the store is shared with the sessions beside this
    // one, and the images they hold back stand in it.
    if (refused)
        fz_shrink_store(m_pContext, 0);
    return error == 0 && refused ? FZ_ERROR_MEMORY : error;
}

void CPDFMgmtcls::SetLibraryMessages(bool shown)
{
    m_bLibraryMessages = shown;
    ApplyMessageCallbacks();
}

void CPDFMgmtcls::ApplyMessageCallbacks()
{
    if (m_pContext)
        extract::SetLibraryMessageCallbacks(m_pContext, m_bLibraryMessages);
}
