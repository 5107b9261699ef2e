#pragma once
// What a file cut short still needs to draw. Writers put fonts, shared
// resource dictionaries and page objects late in the file, so a cut (or a
// zeroed tail) takes them while the pages' text streams survive, and a page
// whose font is gone draws nothing. Both engines note every object they
// copy; after the last one, the plan says what to add:
//  - a font that a surviving resource dictionary names but that is gone (no
//    object, or one that is no font dictionary) becomes a standard font
//    stand-in under the same number, keeping what survives of its encoding,
//    /ToUnicode and widths;
//  - a resource dictionary that a surviving page names but that is gone is
//    rebuilt from the fonts its pages' content selects ("Tf"), each a
//    stand-in, and the XObjects it drew whose names always mean one that
//    survives; the same for a page whose node handed it resources and is gone;
//  - a content stream or a scanned page (one image, or strips of one
//    width) that no surviving object names (its page went with the cut)
//    becomes a page of its own, after the surviving pages;
//  - a composite font that lost its descendant or CMap and its /ToUnicode
//    is counted as not recovered.
// Nothing that survives is ever changed: only numbers that are gone, or
// hold no font where a font is named, are written, besides new numbers.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pdf {

struct StandInObject {
    int32_t number = 0;
    std::string text;   // "N 0 obj ... endobj"
};

// A page for content whose page is gone.
struct StandInPage {
    std::string mediaBox;   // "[0 0 612 792]"
    std::string entries;    // "/Resources ... /Contents 12 0 R"
};

// The page object: `entries` after /Type, /Parent and /MediaBox.
std::string StandInPageText(int32_t number, int32_t parent, std::string_view mediaBox, std::string_view entries);

struct StandInPlan {
    std::vector<StandInObject> objects;   // in the order they are to be written
    // In file order. A writer that keeps blank pages in the places of lost
    // kids fills those first, in order; the rest follow the surviving pages.
    std::vector<StandInPage> pages;
    int32_t highestNumber = 0;            // the highest new number used; 0 when none
    // For the top node, when pages inherit no /Resources: the content of
    // each page that had none of its own and whose node, which handed them
    // down, is gone; empty when no page needs it.
    std::string inheritedResources;
    // Numbers a surviving object names that nothing here defines, ascending:
    // a writer whose table would list them as free may define them as null
    // (what a reference to nothing means), since some readers rebuild the
    // whole table from the bytes when a named object is missing.
    std::vector<int32_t> goneNumbers;
    int64_t fontsSubstituted = 0;
    int64_t resourcesRebuilt = 0;
    int64_t pagesFromOrphanedContent = 0;   // content streams and page images
    // Composite fonts a surviving page uses whose descendant or encoding
    // CMap is gone with their /ToUnicode: nothing gives their text back.
    int64_t fontsNotRecovered = 0;
};

class StandIns {
public:
    // `source` holds every object handed to Note.
    explicit StandIns(std::string_view source) : m_source(source) {}

    // An object the output copies; a view outside the source is not noted.
    void Note(std::string_view objectText);

    // Told of each object a pass of the planning reads, in the order noted:
    // the caller may give back the source's pages behind it.
    using Reading = std::function<void(std::string_view objectText)>;
    // What to add, new objects numbered from `firstFreeNumber` on.
    StandInPlan Plan(int32_t firstFreeNumber, const Reading& reading = {}) const;

    // The same for an object whose syntax was written anew: kept as read,
    // since the bytes in the source may not read as a dictionary at all.
    void NoteRewritten(std::string objectText);

    int64_t NotedCount() const { return static_cast<int64_t>(m_objects.size()); }

    // A page-tree node the output writes, as written: what its pages inherit.
    void NoteNode(std::string nodeText);

    // One object noted: 16 bytes, as files of millions of objects note them all.
    struct Noted {
        const char* data = nullptr;
        uint32_t size = 0;
        int32_t number = 0;
        std::string_view Text() const { return {data, size}; }
    };

private:
    void Add(int32_t number, std::string_view text);

    std::string_view m_source;
    std::deque<Noted> m_objects;   // in the order noted; blocks, so no copy while it grows
    std::deque<std::string> m_rewritten;                            // what m_objects views that is no source text
    std::vector<std::pair<int32_t, std::string>> m_nodes;
};

}  // namespace pdf
