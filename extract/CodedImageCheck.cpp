#include "extract/CodedImageCheck.h"

#include "extract/CodedImageSize.h"
#include "extract/MemoryLimit.h"

#include <algorithm>
#include <cstdio>

namespace extract {
namespace {

// An fz_stream as the header readers' source. A read the library fails ends
// the data, so that no library error crosses the readers' frames; a memory
// failure is kept to be raised afterwards.
class StreamSource final : public ByteSource {
public:
    StreamSource(fz_context* ctx, fz_stream* stream) : m_ctx(ctx), m_stream(stream) {}

    size_t Read(unsigned char* to, size_t size) override
    {
        size_t read = 0;
        fz_var(read);
        if (m_failed)
            return 0;
        fz_try(m_ctx)
            read = fz_read(m_ctx, m_stream, to, size);
        fz_catch(m_ctx)
            Fail();
        return read;
    }

    bool Skip(uint64_t size) override
    {
        size_t skipped = 0;
        fz_var(skipped);
        if (m_failed || size > SIZE_MAX)
            return false;
        fz_try(m_ctx)
            skipped = fz_skip(m_ctx, m_stream, static_cast<size_t>(size));
        fz_catch(m_ctx)
            Fail();
        return skipped == size;
    }

    bool OutOfMemory() const { return m_outOfMemory; }

private:
    void Fail()
    {
        m_failed = true;
        m_outOfMemory = fz_caught(m_ctx) == FZ_ERROR_MEMORY;
    }

    fz_context* m_ctx;
    fz_stream* m_stream;
    bool m_failed = false;
    bool m_outOfMemory = false;
};

enum class Coding { Other, Jpeg2000, Jpeg, Jbig2, Ccitt };

Coding CodingOf(fz_context* ctx, pdf_obj* filter)
{
    if (pdf_name_eq(ctx, filter, PDF_NAME(JPXDecode)))
        return Coding::Jpeg2000;
    if (pdf_name_eq(ctx, filter, PDF_NAME(DCTDecode)) || pdf_name_eq(ctx, filter, PDF_NAME(DCT)))
        return Coding::Jpeg;
    if (pdf_name_eq(ctx, filter, PDF_NAME(JBIG2Decode)))
        return Coding::Jbig2;
    if (pdf_name_eq(ctx, filter, PDF_NAME(CCITTFaxDecode)) || pdf_name_eq(ctx, filter, PDF_NAME(CCF)))
        return Coding::Ccitt;
    return Coding::Other;
}

const char* CodingName(Coding coding)
{
    switch (coding) {
    case Coding::Jpeg2000: return "JPEG 2000";
    case Coding::Jpeg: return "JPEG";
    case Coding::Jbig2: return "JBIG2";
    case Coding::Ccitt: return "CCITT";
    case Coding::Other: break;
    }
    return "coded";
}

// One of the general filters that may come before an image's own, over
// `chain` (which the result keeps); the chain itself for any other.
fz_stream* OpenGeneralFilter(fz_context* ctx, fz_stream* chain, pdf_obj* filter)
{
    if (pdf_name_eq(ctx, filter, PDF_NAME(FlateDecode)) || pdf_name_eq(ctx, filter, PDF_NAME(Fl)))
        return fz_open_flated(ctx, chain, 15);
    if (pdf_name_eq(ctx, filter, PDF_NAME(LZWDecode)) || pdf_name_eq(ctx, filter, PDF_NAME(LZW)))
        return fz_open_lzwd(ctx, chain, 1, 9, 0, 0);
    if (pdf_name_eq(ctx, filter, PDF_NAME(ASCIIHexDecode)) || pdf_name_eq(ctx, filter, PDF_NAME(AHx)))
        return fz_open_ahxd(ctx, chain);
    if (pdf_name_eq(ctx, filter, PDF_NAME(ASCII85Decode)) || pdf_name_eq(ctx, filter, PDF_NAME(A85)))
        return fz_open_a85d(ctx, chain);
    if (pdf_name_eq(ctx, filter, PDF_NAME(RunLengthDecode)) || pdf_name_eq(ctx, filter, PDF_NAME(RL)))
        return fz_open_rld(ctx, chain);
    return fz_keep_stream(ctx, chain);
}

// Stream `number` (its dictionary `dict`) with the filters before its first
// image filter applied, that filter not: its data as that decoder reads it.
// `coding` and `parameter` tell the filter and its parameters; no stream
// when it has no image filter.
fz_stream* OpenBeforeImageFilter(fz_context* ctx, pdf_document* doc, int number, pdf_obj* dict, Coding* coding,
                                 pdf_obj** parameter)
{
    pdf_obj* filters = pdf_dict_get(ctx, dict, PDF_NAME(Filter));
    pdf_obj* parameters = pdf_dict_geta(ctx, dict, PDF_NAME(DecodeParms), PDF_NAME(DP));
    const bool chained = pdf_is_array(ctx, filters);
    const int count = chained ? pdf_array_len(ctx, filters) : 1;
    int at = 0;
    *coding = Coding::Other;
    for (; at < count && *coding == Coding::Other; ++at) {
        *coding = CodingOf(ctx, chained ? pdf_array_get(ctx, filters, at) : filters);
        *parameter = pdf_is_array(ctx, parameters) ? pdf_array_get(ctx, parameters, at) : parameters;
    }
    if (*coding == Coding::Other)
        return nullptr;
    fz_stream* stream = pdf_open_raw_stream_number(ctx, doc, number);
    fz_try(ctx) {
        for (int i = 0; chained && i + 1 < at; ++i) {
            fz_stream* next = OpenGeneralFilter(ctx, stream, pdf_array_get(ctx, filters, i));
            fz_drop_stream(ctx, stream);
            stream = next;
        }
    }
    fz_catch(ctx) {
        fz_drop_stream(ctx, stream);
        fz_rethrow(ctx);
    }
    return stream;
}

// What one stream's coded data claims.
struct Claim {
    Coding coding = Coding::Other;
    std::optional<CodedImageSize> size;
    bool outOfMemory = false;
};

// The coded size of stream `number` read from its data with the filters
// before its image filter applied, the image filter itself not; a JBIG2
// image's globals count with it. Raises nothing: a library error leaves the
// size unknown, a memory failure is noted in the claim.
Claim ReadClaim(fz_context* ctx, pdf_document* doc, int number)
{
    Claim claim;
    pdf_obj* dict = nullptr;
    fz_stream* stream = nullptr;
    fz_stream* globals = nullptr;
    fz_var(dict);
    fz_var(stream);
    fz_var(globals);
    fz_try(ctx) {
        dict = pdf_load_object(ctx, doc, number);
        pdf_obj* parameter = nullptr;
        stream = OpenBeforeImageFilter(ctx, doc, number, dict, &claim.coding, &parameter);
        StreamSource source(ctx, stream);
        if (claim.coding == Coding::Ccitt) {
            // The decoder makes rows of /Columns pixels, /Rows of them or
            // as many as the image's height takes.
            pdf_obj* columns = pdf_dict_get(ctx, parameter, PDF_NAME(Columns));
            const int rows = pdf_dict_get_int(ctx, parameter, PDF_NAME(Rows));
            CodedImageSize size;
            size.width = columns ? pdf_to_int(ctx, columns) : 1728;
            size.height = rows > 0 ? rows : pdf_dict_get_int(ctx, dict, PDF_NAME(Height));
            size.components = 1;
            claim.size = size;
        } else if (claim.coding == Coding::Jpeg2000) {
            claim.size = Jpeg2000Size(source);
        } else if (claim.coding == Coding::Jpeg) {
            claim.size = JpegSize(source);
        } else if (claim.coding == Coding::Jbig2) {
            claim.size = Jbig2Size(source);
            // The globals' segments are decoded as the image is loaded.
            pdf_obj* global = pdf_dict_get(ctx, parameter, PDF_NAME(JBIG2Globals));
            if (pdf_is_indirect(ctx, global) && pdf_is_stream(ctx, global)) {
                Coding globalCoding = Coding::Other;
                pdf_obj* unused = nullptr;
                globals = OpenBeforeImageFilter(ctx, doc, pdf_to_num(ctx, global), global, &globalCoding, &unused);
                StreamSource globalSource(ctx, globals);
                const auto inGlobals = Jbig2Size(globalSource);
                if (inGlobals && (!claim.size || inGlobals->Pixels() > claim.size->Pixels()))
                    claim.size = inGlobals;
                claim.outOfMemory = globalSource.OutOfMemory();
            }
        }
        claim.outOfMemory = claim.outOfMemory || source.OutOfMemory();
    }
    fz_always(ctx) {
        fz_drop_stream(ctx, globals);
        fz_drop_stream(ctx, stream);
        pdf_drop_obj(ctx, dict);
    }
    fz_catch(ctx) {
        claim.size.reset();
        claim.outOfMemory = fz_caught(ctx) == FZ_ERROR_MEMORY;
    }
    return claim;
}

// Where an image keeps its soft mask or mask as an image of its own: the
// stream's object number, 0 for none.
int MaskNumber(fz_context* ctx, pdf_document* doc, int number, pdf_obj* key)
{
    pdf_obj* dict = nullptr;
    int mask = 0;
    fz_var(dict);
    fz_var(mask);
    fz_try(ctx) {
        dict = pdf_load_object(ctx, doc, number);
        pdf_obj* found = pdf_dict_get(ctx, dict, key);
        if (pdf_is_indirect(ctx, found) && pdf_is_stream(ctx, found))
            mask = pdf_to_num(ctx, found);
    }
    fz_always(ctx)
        pdf_drop_obj(ctx, dict);
    fz_catch(ctx)
        fz_rethrow_if(ctx, FZ_ERROR_MEMORY);
    return mask;
}

bool TooLarge(const CodedImageSize& size, int64_t maxPixels, bool* forMemory)
{
    const size_t limit = LibraryMemoryLimit();
    const size_t left = limit - std::min(limit, LibraryMemoryInUse());
    const int64_t pixels = size.Pixels();
    if (pixels > maxPixels)
        return true;
    *forMemory = size.decoderBytesPerSample > 0 &&
                 pixels > static_cast<int64_t>(left) / size.decoderBytesPerSample / std::max(1, size.components);
    return *forMemory;
}

}  // namespace

std::string OversizedCodedImage(fz_context* ctx, pdf_document* doc, int number, int64_t maxPixels)
{
    const int parts[3] = {number, MaskNumber(ctx, doc, number, PDF_NAME(SMask)),
                          MaskNumber(ctx, doc, number, PDF_NAME(Mask))};
    Claim claims[3];
    for (int i = 0; i < 3; ++i) {
        if (parts[i] == 0 || (i > 0 && parts[i] == number))
            continue;
        claims[i] = ReadClaim(ctx, doc, parts[i]);
        if (claims[i].outOfMemory)
            fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory reading the header of image %d", parts[i]);
    }
    static const char* const kWhose[3] = {"its", "its soft mask's", "its mask's"};
    for (int i = 0; i < 3; ++i) {
        bool forMemory = false;
        if (!claims[i].size || !TooLarge(*claims[i].size, maxPixels, &forMemory))
            continue;
        // The library's own formatting knows no 64-bit integers.
        char size[48];
        std::snprintf(size, sizeof size, "%lld x %lld", static_cast<long long>(claims[i].size->width),
                      static_cast<long long>(claims[i].size->height));
        return std::string(kWhose[i]) + " " + CodingName(claims[i].coding) + " data claims " + size + " pixels" +
               (forMemory ? ", more memory than the allowance has left" : "");
    }
    return {};
}

}  // namespace extract
