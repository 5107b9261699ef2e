#pragma once
// Scanned pages among the images that no surviving page draws. A scanner
// writes a page as one image of a page's size and shape, or as a stack of
// strips of one width, top first, the last strip often shorter; the strips
// of one page stand one after the other in the file. Those images become
// pages of their own when the cut took their page objects.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pdf {

// The longer side of an image of a page's size (1 000 pixels at least) and
// shape (Letter 1.29, A4 1.41, Legal 1.65), in pixels; 0 for any other.
int64_t PageImageSide(int64_t width, int64_t height);

// The images one page shows, top first, all of the page's width.
struct ScannedPage {
    int64_t width = 0;
    int64_t height = 0;   // the strips' heights together
    std::vector<std::pair<int32_t, int64_t>> strips;   // object number, height
};

class ScannedPages {
public:
    // The height in pixels that surviving pages made of strips this wide
    // show: where a stack of orphaned strips of that width ends.
    void NotePageHeight(int64_t width, int64_t height) { m_pageHeights.try_emplace(width, height); }

    // An image no surviving page draws, in file order (no mask). Gives the
    // pages it completes: the stack it ends (when that makes a page) and
    // the image itself when it is a page image.
    std::vector<ScannedPage> Add(int32_t number, int64_t width, int64_t height);

    // The stack left at the end, when it makes a page.
    std::vector<ScannedPage> Finish();

private:
    std::vector<ScannedPage> Closed();

    ScannedPage m_stack;
    std::map<int64_t, int64_t> m_pageHeights;
};

// The page that shows `page` whole at `dpi`: its box, its content stream's
// data and its resources.
struct ScannedPageText {
    std::string mediaBox;    // "[0 0 595 842]"
    std::string content;
    std::string resources;   // "<</XObject<<...>>/ProcSet[...]>>"
};
ScannedPageText ScannedPageTextOf(const ScannedPage& page, double dpi);

}  // namespace pdf
