#include "tests/reliability/CyclicPdf.h"

#include <cstdio>

namespace cyclic {

namespace {

const std::string kPage = "/Type /Page /MediaBox [0 0 200 200] /Contents 9 0 R";
const std::string kContent = "<< /Length 25 >>\nstream\n0 0 1 rg 20 20 80 80 re f\nendstream";

}  // namespace

std::string Build(const std::vector<std::string>& objects)
{
    std::string bytes = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(bytes.size());
        bytes += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = bytes.size();
    bytes += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const size_t offset : offsets) {
        char entry[21];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        bytes += entry;
    }
    bytes += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
             std::to_string(xref) + "\n%%EOF\n";
    return bytes;
}

std::vector<Shape> Shapes()
{
    // Objects 1 to 9 in every shape; object 9 is the shared page content.
    const std::string filler = "<< /Producer (filler) >>";
    return {
        {"ParentLoop",   // nodes 2 and 4 are each other's parent, above pages 3 and 5
         {"<< /Type /Catalog /Pages 2 0 R >>",
          "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Parent 4 0 R >>",
          "<< " + kPage + " /Parent 2 0 R >>",
          "<< /Type /Pages /Kids [5 0 R 2 0 R] /Count 2 /Parent 2 0 R >>",
          "<< " + kPage + " /Parent 4 0 R >>",
          "<< " + kPage + " /Parent 6 0 R >>",   // a page that is its own parent
          filler, filler, kContent}},
        {"TreeContainsItself",   // the root node lists itself, its child lists the root
         {"<< /Type /Catalog /Pages 2 0 R >>",
          "<< /Type /Pages /Kids [3 0 R 2 0 R 4 0 R] /Count 3 >>",
          "<< " + kPage + " /Parent 2 0 R >>",
          "<< /Type /Pages /Kids [5 0 R 2 0 R 4 0 R] /Count 2 /Parent 2 0 R >>",
          "<< " + kPage + " /Parent 4 0 R >>",
          filler, filler, filler, kContent}},
        {"OutlineLoop",   // items 6 and 7 point at each other both ways; 8 is its own child
         {"<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R /PageMode /UseOutlines >>",
          "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
          "<< " + kPage + " /Parent 2 0 R >>",
          "<< " + kPage + " /Parent 2 0 R >>",
          "<< /Type /Outlines /First 6 0 R /Last 7 0 R /Count 3 >>",
          "<< /Title (one) /Parent 5 0 R /Next 7 0 R /Prev 7 0 R /Dest [3 0 R /Fit] /First 8 0 R /Last 8 0 R /Count 1 >>",
          "<< /Title (two) /Parent 5 0 R /Next 6 0 R /Prev 6 0 R /Dest [4 0 R /Fit] >>",
          "<< /Title (three) /Parent 8 0 R /Next 8 0 R /First 8 0 R /Last 8 0 R >>",
          kContent}},
    };
}

}  // namespace cyclic
