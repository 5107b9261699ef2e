#pragma once
// A document session over MuPDF: one PDF file opened in the library's
// repairing mode, its pages rendered to PNG or into memory and its image
// objects decoded to PNG or PAM files. Every library call runs on the
// session's own context; a session is used by one thread at a time. Sessions
// opened beside another have contexts of their own and may each run on a
// thread of their own.
#include "extract/OversizedImages.h"
#include "extract/PngEncoder.h"
#include "extract/RefusalWatch.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct fz_context;
struct fz_pixmap;
struct pdf_document;

// A page drawn into memory: rows of straight RGB, three bytes a pixel, the
// top row first.
struct PageRaster {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
};

class CPDFMgmtcls {
public:
    CPDFMgmtcls() = default;
    ~CPDFMgmtcls();
    CPDFMgmtcls(const CPDFMgmtcls&) = delete;
    CPDFMgmtcls& operator=(const CPDFMgmtcls&) = delete;

    // Opens the file with the password set below (empty by default);
    // repairs a missing or broken cross-reference table. False when the file
    // itself cannot be opened (m_nError stays -1) or the library refuses it
    // (m_nError = its code).
    bool OpenDocument(const std::filesystem::path& file);
    // The password that opens an encrypted file; it is never logged.
    void SetPassword(std::string password) { m_strPassword = std::move(password); }
    // Opens `file` again (usually the file `other` has open) with `other`'s
    // settings, on a context of its own with a quarter of the usual store,
    // so that the two can draw on two threads at once.
    bool OpenDocumentBeside(const CPDFMgmtcls& other, const std::filesystem::path& file);
    // Frees the document and the context; safe on an empty session.
    void CloseDocument();

    int GetPageCount() const { return m_nPageCount; }
    int GetObjectCount() const;   // length of the cross-reference table

    // True when object `number` (generation 0) is a dictionary whose
    // /Subtype is the name Image.
    bool IsImageObject(int number);
    // Decodes image object `number` and writes it to `file` (RGB with alpha,
    // or one grey channel for a mask). True when the image could be decoded
    // and written; an image of more pixels than MaxPixels() is refused
    // before decoding.
    bool ExtractImage(int number, const std::filesystem::path& file);
    // The same image as a page shows it, for a picture of it: drawn over
    // opaque white with its soft mask or mask applied, a stencil mask in
    // black, written as a PNG. The same refusals as ExtractImage.
    bool ExtractImageAsShown(int number, const std::filesystem::path& file);
    // Draws page `pageNumberFrom1` at 72 dpi on a transparent background and
    // writes it as an RGBA PNG. False for a page that cannot be loaded, is
    // larger than kMaxRasterSide in either direction or MaxPixels() in all,
    // or cannot be written.
    bool RenderPage(int pageNumberFrom1, const std::filesystem::path& png);
    // The same page scaled, up or down, to fit inside fitWidth x fitHeight
    // pixels with its shape kept, and shown over opaque white, into `drawn`
    // (whose buffer is reused). The same refusals as RenderPage, which judges
    // the page's size at 72 dpi whatever the size drawn; `drawn` is empty
    // after a refusal.
    bool DrawPageFitted(int pageNumberFrom1, int fitWidth, int fitHeight, PageRaster& drawn);
    // The text of every page as UTF-8, pages separated by a form feed.
    bool ExtractText(const std::filesystem::path& textFile);

    // True when the last call failed because the library's memory allowance
    // (extract/MemoryLimit.h) was reached, also where the library itself
    // went on without the part it could not allocate.
    bool FailedForMemory() const;
    // True when the last call refused a page or image larger than the caps
    // below.
    bool FailedForSize() const { return m_bOverSize; }
    // For an image refused by the size its own coded data claims, what it
    // claims ("image 11: its JPEG 2000 data claims 60000 x 60000 pixels");
    // empty otherwise.
    const std::string& SizeRefusal() const { return m_strSizeRefusal; }
    // The system's error number when the last call could not write its file
    // (a full disk: ENOSPC), else 0.
    int WriteError() const { return m_nWriteError; }

    // MuPDF's warnings and errors go to standard error unless silenced here.
    void SetLibraryMessages(bool shown);

    // The writers: 0 on success, otherwise an error code and no file (the PNG
    // writer gives -1 when the file cannot be created); when the file could
    // not be created or written, errno then holds the system's reason (0 for
    // any other failure). Alpha, the last
    // component, is written only when saveAlpha is true. The PNG's
    // compression level is zlib's (-1 its default, 1 the fastest).
    static int write_png(fz_context* ctx, fz_pixmap* pixmap, const std::filesystem::path& file, bool saveAlpha,
                         int compressionLevel = kDefaultPngLevel);
    static int write_pam(fz_context* ctx, fz_pixmap* pixmap, const std::filesystem::path& file, bool saveAlpha);

    // What one page or image may cost: a damaged file may claim any size.
    static constexpr int kMaxRasterSide = 20000;
    static constexpr int kDefaultPngLevel = -1;
    static constexpr int kFastPngLevel = extract::kFastestPngLevel;
    static constexpr int64_t kMaxPixels = int64_t{1} << 28;   // as RGBA: extract::kMaxLibraryBlock

    // The pixel cap of this session's pages and images: kMaxPixels unless
    // lowered (the fuzzer keeps every raster small).
    void SetMaxPixels(int64_t pixels) { m_nMaxPixels = pixels; }
    int64_t MaxPixels() const { return m_nMaxPixels; }

    // Pages and images written at the fastest compression: larger files of
    // the same pixels, for files that are read once and thrown away.
    void SetFastPng(bool fast) { m_nPngLevel = fast ? kFastPngLevel : kDefaultPngLevel; }
    int PngLevel() const { return m_nPngLevel; }

    pdf_document* m_pXref = nullptr;
    int32_t m_nError = -1;   // 0 success, else the library's error code; -1 before any call

private:
    // Page `pageNumberFrom1` on a fresh transparent RGBA raster, fitted to
    // the box unless it is 0 x 0 (then at 72 dpi); nullptr with `error` set
    // when it was refused or drawn without what the allowance refused.
    fz_pixmap* DrawnPage(int pageNumberFrom1, int fitWidth, int fitHeight, int& error);
    bool WriteImage(int number, const std::filesystem::path& file, bool asShown);
    // Opens `file` on a context from `makeContext`; OpenDocument's results.
    template <typename MakeContext>
    bool Open(const std::filesystem::path& file, MakeContext makeContext);
    void ApplyMessageCallbacks();
    // m_nError back to -1, the refusal count to 0, no size refused.
    void StartCall();
    // FZ_ERROR_MEMORY for a call that raised no error of its own when the
    // library was refused memory since StartCall, otherwise `error`.
    int MemoryErrorOr(int error);

    fz_context* m_pContext = nullptr;
    int m_nFile = -1;   // the stream reads it; closed after the document
    int m_nPageCount = 0;
    bool m_bLibraryMessages = true;
    extract::RefusalWatch m_memory;   // outlives m_pContext, which reports to it
    extract::OversizedImages m_oversized;   // images held back from their decoders
    bool m_bOverSize = false;
    std::string m_strSizeRefusal;
    int m_nWriteError = 0;
    int64_t m_nMaxPixels = kMaxPixels;
    std::string m_strPassword;
    int m_nPngLevel = kDefaultPngLevel;
};
