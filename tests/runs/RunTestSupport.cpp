/*
 * Builds input files for the run tests and measures what a run produced. The writers create their
 * bytes in memory, write them and return the same path, so a call can be used directly as an
 * argument. The checks reduce a folder, a PDF or a thumbnail to a value that is easy to compare.
 */
#include "tests/runs/RunTestSupport.h"

#include "extract/CPDFMgmtcls.h"

#include <algorithm>
#include <regex>

namespace fs = std::filesystem;

namespace runtest {

fs::path WriteThreePagesTwoImages(const fs::path& file)
{
    fixture::PdfSpec spec;
    spec.pages = 3;
    spec.images = {fixture::Image(fixture::ImageKind::Rgb, 64, 48, true),
                   fixture::Image(fixture::ImageKind::Rgb, 32, 32, false)};
    fixture::PdfFile pdf = fixture::BuildPdf(spec);
    // Changes the bytes in memory, so it has to come before WriteFile.
    fixture::BlankXref(pdf);
    fixture::WriteFile(file, pdf.bytes);
    return file;
}

fs::path WritePages(const fs::path& file, int pages)
{
    fixture::PdfSpec spec;
    spec.pages = pages;
    fixture::PdfFile pdf = fixture::BuildPdf(spec);
    fixture::BlankXref(pdf);
    fixture::WriteFile(file, pdf.bytes);
    return file;
}

fs::path WriteNotPdf(const fs::path& file)
{
    fixture::WriteFile(file, "Minutes of the meeting.\nNothing here is a PDF object.\n");
    return file;
}

std::vector<std::string> NamesMatching(const fs::path& folder, const std::string& pattern)
{
    std::vector<std::string> names;
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception. regex_match needs the whole name to match, not just a part.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (std::regex_match(entry.path().filename().string(), std::regex(pattern)))
            names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so sorting makes the result comparable with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

int PageCount(const fs::path& pdf)
{
    CPDFMgmtcls document;
    document.SetLibraryMessages(false);
    const int pages = document.OpenDocument(pdf) ? document.GetPageCount() : -1;
    document.CloseDocument();
    return pages;
}

// Leaves out the one-pixel border: a 64 by 48 image is judged on 62 by 46 pixels. Only alpha 0
// counts as transparent. An image with no inner pixels, such as a null one, gives 0.0.
double TransparentShare(const QImage& thumbnail)
{
    int transparent = 0;
    int all = 0;
    for (int y = 1; y < thumbnail.height() - 1; ++y)
        for (int x = 1; x < thumbnail.width() - 1; ++x) {
            ++all;
            transparent += qAlpha(thumbnail.pixel(x, y)) == 0 ? 1 : 0;
        }
    return all == 0 ? 0.0 : static_cast<double>(transparent) / all;
}

}  // namespace runtest
