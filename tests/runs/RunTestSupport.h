#pragma once
// Sources and checks shared by the run tests.
#include "tests/fixtures/PdfFixture.h"

#include <QImage>

#include <filesystem>
#include <string>
#include <vector>

namespace runtest {

// Three pages and two RGB images, with the cross-reference section blanked.
std::filesystem::path WriteThreePagesTwoImages(const std::filesystem::path& file);

// A number of pages without images, with the cross-reference section blanked.
std::filesystem::path WritePages(const std::filesystem::path& file, int pages);

// Writes the bytes of a file that is not a PDF at all.
std::filesystem::path WriteNotPdf(const std::filesystem::path& file);

// Names in a folder that match a regular expression.
std::vector<std::string> NamesMatching(const std::filesystem::path& folder, const std::string& pattern);

// Pages of a PDF file as the document session sees them; -1 when it does not open.
int PageCount(const std::filesystem::path& pdf);

// Share of a thumbnail's inner pixels that are transparent (white on the page).
double TransparentShare(const QImage& thumbnail);

}  // namespace runtest
