#include "extract/OversizedImages.h"

#include "extract/CodedImageCheck.h"

#include <new>

namespace extract {
namespace {

// Forms within forms deeper than this are not followed (the library's own
// limit on nested forms is lower).
constexpr int kMaxDepth = 32;

// The standard library's allocation failure as the library's, which the
// callers in the library's error handling expect.
template <typename Work>
void OrLibraryMemoryError(fz_context* ctx, Work work)
{
    bool failed = false;
    try {
        work();
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    if (failed)
        fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory checking images");
}

// A 1 x 1 mask that lets nothing through: drawn in any colour, it draws
// nothing, and it costs nothing to decode.
fz_image* NewStandIn(fz_context* ctx)
{
    fz_pixmap* pixel = fz_new_pixmap(ctx, nullptr, 1, 1, nullptr, 1);
    fz_image* image = nullptr;
    fz_try(ctx) {
        fz_clear_pixmap(ctx, pixel);
        image = fz_new_image_from_pixmap(ctx, pixel, nullptr);
    }
    fz_always(ctx)
        fz_drop_pixmap(ctx, pixel);
    fz_catch(ctx)
        fz_rethrow(ctx);
    return image;
}

}  // namespace

// Follows the resources a page's contents can reach. A broken entry is passed
// over (running the page fails on it the same way); running out of memory
// ends the walk.
struct ResourceWalk {
    fz_context* ctx;
    pdf_document* doc;
    int64_t maxPixels;
    OversizedImages& images;

    // True for an indirect dictionary walked before; marks it otherwise.
    bool Walked(pdf_obj* object)
    {
        if (!pdf_is_indirect(ctx, object))
            return false;
        bool fresh = false;
        OrLibraryMemoryError(ctx, [&] { fresh = images.m_walked.insert(pdf_to_num(ctx, object)).second; });
        return !fresh;
    }

    // Each value of the dictionary `key` of `resources`, one at a time.
    template <typename Visit>
    void EachOf(pdf_obj* resources, pdf_obj* key, Visit visit)
    {
        pdf_obj* entries = pdf_dict_get(ctx, resources, key);
        const int count = pdf_dict_len(ctx, entries);
        for (int i = 0; i < count; ++i) {
            fz_try(ctx)
                visit(pdf_dict_get_val(ctx, entries, i));
            fz_catch(ctx)
                fz_rethrow_if(ctx, FZ_ERROR_MEMORY);
        }
    }

    void Resources(pdf_obj* resources, int depth)
    {
        if (depth > kMaxDepth || !pdf_is_dict(ctx, resources) || Walked(resources))
            return;
        EachOf(resources, PDF_NAME(XObject), [&](pdf_obj* xobject) {
            pdf_obj* subtype = pdf_dict_get(ctx, xobject, PDF_NAME(Subtype));
            if (pdf_name_eq(ctx, subtype, PDF_NAME(Image)))
                Image(xobject);
            else if (pdf_name_eq(ctx, subtype, PDF_NAME(Form)))
                Form(xobject, depth);
        });
        // Tiling patterns and soft masks are drawn as forms are.
        EachOf(resources, PDF_NAME(Pattern), [&](pdf_obj* pattern) { Form(pattern, depth); });
        EachOf(resources, PDF_NAME(ExtGState), [&](pdf_obj* state) {
            pdf_obj* mask = pdf_dict_get(ctx, state, PDF_NAME(SMask));
            if (pdf_is_dict(ctx, mask))
                Form(pdf_dict_get(ctx, mask, PDF_NAME(G)), depth);
        });
        EachOf(resources, PDF_NAME(Font), [&](pdf_obj* font) {
            if (pdf_name_eq(ctx, pdf_dict_get(ctx, font, PDF_NAME(Subtype)), PDF_NAME(Type3)))
                Form(font, depth);
        });
    }

    // Anything with resources of its own.
    void Form(pdf_obj* form, int depth)
    {
        if (!pdf_is_dict(ctx, form) || Walked(form))
            return;
        Resources(pdf_dict_get(ctx, form, PDF_NAME(Resources)), depth + 1);
    }

    // The normal appearance of each annotation (one stream, or one per state).
    void Annotations(pdf_obj* page)
    {
        pdf_obj* annotations = pdf_dict_get(ctx, page, PDF_NAME(Annots));
        const int count = pdf_array_len(ctx, annotations);
        for (int i = 0; i < count; ++i) {
            fz_try(ctx) {
                pdf_obj* normal = pdf_dict_getp(ctx, pdf_array_get(ctx, annotations, i), "AP/N");
                if (pdf_is_stream(ctx, normal)) {
                    Form(normal, 0);
                } else {
                    const int states = pdf_dict_len(ctx, normal);
                    for (int s = 0; s < states; ++s)
                        Form(pdf_dict_get_val(ctx, normal, s), 0);
                }
            }
            fz_catch(ctx)
                fz_rethrow_if(ctx, FZ_ERROR_MEMORY);
        }
    }

    void Image(pdf_obj* image)
    {
        // The library loads only images that are objects of their own.
        if (!pdf_is_indirect(ctx, image))
            return;
        const int number = pdf_to_num(ctx, image);
        const std::string& refusal = images.Refusal(ctx, doc, number, maxPixels);
        if (refusal.empty())
            return;
        for (const auto& standIn : images.m_standIns)
            if (pdf_to_num(ctx, standIn.first) == number)
                return;
        OrLibraryMemoryError(ctx, [&] { images.m_standIns.reserve(images.m_standIns.size() + 1); });
        fz_image* standIn = NewStandIn(ctx);
        images.m_standIns.emplace_back(pdf_keep_obj(ctx, image), standIn);
        fz_warn(ctx, "image %d not drawn: %s", number, refusal.c_str());
    }
};

const std::string& OversizedImages::Refusal(fz_context* ctx, pdf_document* doc, int number, int64_t maxPixels)
{
    auto found = m_refusals.find(number);
    if (found != m_refusals.end())
        return found->second;
    // Read before the entry is made, so that a memory failure leaves none.
    const std::string* refusal = nullptr;
    bool failed = false;
    {
        std::string why = OversizedCodedImage(ctx, doc, number, maxPixels);
        try {
            refusal = &(m_refusals[number] = std::move(why));
        } catch (const std::bad_alloc&) {
            failed = true;
        }
    }
    if (failed)
        fz_throw(ctx, FZ_ERROR_MEMORY, "out of memory checking image %d", number);
    return *refusal;
}

bool OversizedImages::HoldBack(fz_context* ctx, pdf_document* doc, pdf_obj* page, int64_t maxPixels)
{
    ResourceWalk walk{ctx, doc, maxPixels, *this};
    fz_try(ctx) {
        walk.Resources(pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources)), 0);
        walk.Annotations(page);
    }
    fz_catch(ctx) {
        // What was cut short is walked again next time.
        m_walked.clear();
        fz_rethrow(ctx);
    }
    return PlaceStandIns(ctx);
}

// Every stand-in, not only this page's: the store may have let one go (it
// keeps them while they are held, but a cleared store drops everything).
bool OversizedImages::PlaceStandIns(fz_context* ctx)
{
    for (const auto& [reference, standIn] : m_standIns) {
        fz_image* found = static_cast<fz_image*>(pdf_find_item(ctx, fz_drop_image_imp, reference));
        if (!found) {
            pdf_store_item(ctx, reference, standIn, sizeof(fz_image));
            found = static_cast<fz_image*>(pdf_find_item(ctx, fz_drop_image_imp, reference));
        }
        fz_drop_image(ctx, found);
        if (found != standIn)
            return false;
    }
    return true;
}

void OversizedImages::Release(fz_context* ctx)
{
    for (const auto& [reference, standIn] : m_standIns) {
        pdf_remove_item(ctx, fz_drop_image_imp, reference);
        fz_drop_image(ctx, standIn);
        pdf_drop_obj(ctx, reference);
    }
    m_standIns.clear();
    m_refusals.clear();
    m_walked.clear();
}

}  // namespace extract
