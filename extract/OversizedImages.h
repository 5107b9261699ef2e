#pragma once
// The images of one document that are never handed to their decoders
// because their coded data claims too much (extract/CodedImageCheck.h). An
// image is loaded, and so decoded, as a page's contents reach it, before
// any device sees its size; so before a page is run, the images its
// resources can reach (forms, patterns, soft masks, Type3 glyphs and
// annotation appearances among them) are checked, and each refused one is
// put in the library's store under its own object as a transparent 1 x 1
// stand-in, which the library then loads instead of decoding the image.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

struct fz_context;
struct fz_image;
struct pdf_document;
struct pdf_obj;

namespace extract {

class OversizedImages {
public:
    OversizedImages() = default;
    OversizedImages(const OversizedImages&) = delete;
    OversizedImages& operator=(const OversizedImages&) = delete;

    // Why image object `number` is not decoded, empty when it may be; found
    // once per document. Throws like MuPDF when memory runs out.
    const std::string& Refusal(fz_context* ctx, pdf_document* doc, int number, int64_t maxPixels);

    // Checks what page `page` can reach and puts the stand-ins in the store
    // (each refused image named once in a library warning). False when a
    // stand-in could not be placed: the page must then not be run. Throws
    // like MuPDF when memory runs out.
    bool HoldBack(fz_context* ctx, pdf_document* doc, pdf_obj* page, int64_t maxPixels);

    // Takes the stand-ins out of the store; before the document is dropped.
    void Release(fz_context* ctx);

private:
    friend struct ResourceWalk;
    bool PlaceStandIns(fz_context* ctx);

    std::unordered_map<int, std::string> m_refusals;
    std::unordered_set<int> m_walked;   // indirect dictionaries already walked
    std::vector<std::pair<pdf_obj*, fz_image*>> m_standIns;   // the refused image's reference, its stand-in
};

}  // namespace extract
