/*
 * Turns a sequence of images into scanned pages and writes the PDF text that draws them. Add takes
 * the images in order: one of a page's size and shape is a page by itself, while wide strips of
 * equal width pile up in m_stack until a page seems complete. Finish must follow the last image,
 * or a stack still open is lost. ScannedPageTextOf then gives a page's media box, resources and
 * content.
 */
#include "pdf/mending/PageImages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The longer side must reach 1000 pixels and be 1.2 to 1.7 times the shorter; A4 (1.41), Letter
// (1.29) and Legal (1.65) fit.
constexpr int64_t kPageImageSide = 1000;
constexpr double kPageShapeLow = 1.2;
constexpr double kPageShapeHigh = 1.7;

// 2480 pixels at 300 dpi give 595.2, rounded to 595 points. `dpi` must not be zero.
long PointsOf(int64_t pixels, double dpi)
{
    return std::lround(static_cast<double>(pixels) * 72.0 / dpi);
}

std::string Scale(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

}  // namespace

namespace pdf {

int64_t PageImageSide(int64_t width, int64_t height)
{
    if (width <= 0 || height <= 0 || std::max(width, height) < kPageImageSide)
        return 0;
    const double shape = static_cast<double>(std::max(width, height)) / static_cast<double>(std::min(width, height));
    return shape < kPageShapeLow || shape > kPageShapeHigh ? 0 : std::max(width, height);
}

std::vector<ScannedPage> ScannedPages::Add(int32_t number, int64_t width, int64_t height)
{
    if (width <= 0 || height <= 0)
        return Closed();
    if (PageImageSide(width, height) > 0) {
        std::vector<ScannedPage> pages = Closed();
        pages.push_back({width, height, {{number, height}}});
        return pages;
    }
    // A strip is wider than it is tall; a stack never grows past a page's
    // shape, nor takes a strip of another width.
    std::vector<ScannedPage> pages;
    if (height >= width)
        return Closed();
    // At a width of 2480 the stack may reach 4216 rows; a strip that would exceed this starts the
    // next stack.
    if (!m_stack.strips.empty() &&
        (width != m_stack.width ||
         static_cast<double>(m_stack.height + height) > static_cast<double>(width) * kPageShapeHigh))
        pages = Closed();
    m_stack.width = width;
    m_stack.height += height;
    m_stack.strips.emplace_back(number, height);
    // A strip shorter than the first is the rest of a page's rows.
    const auto known = m_pageHeights.find(width);
    // Thirteen strips of 256 rows and one of 180 close at 3508 rows, as 180 is less than 256.
    if ((m_stack.strips.size() > 1 && height < m_stack.strips.front().second) ||
        (known != m_pageHeights.end() && known->second == m_stack.height)) {
        std::vector<ScannedPage> more = Closed();
        pages.insert(pages.end(), more.begin(), more.end());
    }
    return pages;
}

std::vector<ScannedPage> ScannedPages::Finish()
{
    return Closed();
}

std::vector<ScannedPage> ScannedPages::Closed()
{
    std::vector<ScannedPage> pages;
    // A lone strip, or a stack without a page's size and shape, is dropped.
    if (m_stack.strips.size() > 1 && PageImageSide(m_stack.width, m_stack.height) > 0)
        pages.push_back(std::move(m_stack));
    m_stack = {};
    return pages;
}

ScannedPageText ScannedPageTextOf(const ScannedPage& page, double dpi)
{
    const long points[2] = {PointsOf(page.width, dpi), PointsOf(page.height, dpi)};
    const std::string w = std::to_string(points[0]), h = std::to_string(points[1]);
    ScannedPageText text;
    text.mediaBox = "[0 0 " + w + " " + h + "]";
    std::string xobjects;
    if (page.strips.size() == 1) {
        text.content = "q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q\n";
        xobjects = "/Im0 " + std::to_string(page.strips.front().first) + " 0 R";
    } else {
        // In pixels, scaled to the page: strips meet without a seam.
        text.content = "q " + Scale(static_cast<double>(points[0]) / static_cast<double>(page.width)) + " 0 0 " +
                       Scale(static_cast<double>(points[1]) / static_cast<double>(page.height)) + " 0 0 cm\n";
        // PDF's y axis points up, so the first strip goes on top: with 256 of 3508 rows it sits at
        // 3252, and the last lands at 0.
        int64_t below = page.height;
        for (size_t i = 0; i < page.strips.size(); ++i) {
            const auto& [number, rows] = page.strips[i];
            below -= rows;
            const std::string name = "/Im" + std::to_string(i);
            text.content += "q " + std::to_string(page.width) + " 0 0 " + std::to_string(rows) + " 0 " +
                            std::to_string(below) + " cm " + name + " Do Q\n";
            xobjects += name + " " + std::to_string(number) + " 0 R";
        }
        text.content += "Q\n";
    }
    text.resources = "<</XObject<<" + xobjects + ">>/ProcSet[/PDF/ImageB/ImageC/ImageI]>>";
    return text;
}

}  // namespace pdf
