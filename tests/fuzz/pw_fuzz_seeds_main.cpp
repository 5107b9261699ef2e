// pw-fuzz-seeds: writes the hand-made seeds the generator cannot make into
// a folder: looped page trees and outlines, object numbers that would wrap
// or reach the top of the range, and object streams that inflate far past
// their size.
//   pw-fuzz-seeds FOLDER
#include "tests/fixtures/PdfFixture.h"
#include "tests/reliability/CyclicPdf.h"

#include <filesystem>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: pw-fuzz-seeds FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    const std::vector<cyclic::Shape> shapes = cyclic::Shapes();
    for (const cyclic::Shape& shape : shapes)
        fixture::WriteFile(folder / ("looped-" + std::string(shape.name) + ".pdf"), cyclic::Build(shape.objects));

    const std::string plain = cyclic::Build(shapes.front().objects);
    const std::pair<const char*, std::string> numbered[] = {
        {"number-negative", "-1 0 obj\n<< /Type /Page /Parent 2 0 R >>\nendobj\n"},
        {"number-int-max", "2147483647 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"},
        {"number-past-range", "8388608 0 obj\n<< /Type /Pages /Kids [3 0 R] >>\nendobj\n"},
        {"number-near-top", "8388590 0 obj\n<< /Junk 1 >>\nendobj\n"},
        {"number-in-references", "10 0 obj\n<< /Type /Page /Parent 4294967295 0 R /Resources << /ExtGState "
                                 "<< /GS0 2147483647 0 R >> >> >>\nendobj\ntrailer\n<< /Root 8388607 0 R >>\n%%EOF\n"},
        {"objstm-bomb", fixture::ObjectStreamBomb(8, 1 << 20)},
    };
    for (const auto& [name, junk] : numbered)
        fixture::WriteFile(folder / (std::string(name) + ".pdf"), plain + junk);
    return 0;
}
