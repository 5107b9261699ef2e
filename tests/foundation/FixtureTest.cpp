/*
 * Builds PDFs in memory from a spec and checks both the bytes and the bookkeeping returned with
 * them: page list, node list, object offsets and cross-reference offset. The first test also
 * writes each shape to disk and, where qpdf gives an answer, compares its verdict and page count
 * with the builder's. The next two look for marker strings in the raw bytes to prove the tree's
 * shape and the use of object streams. The last applies the damage helpers one after another to a
 * single file, so each step starts from what the one before left.
 */
#include "tests/fixtures/Oracles.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

using fixture::Image;
using fixture::ImageKind;
using fixture::ImageSpec;
using fixture::PdfSpec;

namespace {

// Resumes one byte after each match, so overlapping matches count too: "aa" is found three times
// in "aaaa".
size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

}  // namespace

TEST(FixtureGenerator, ShapesAreValidPdfs)
{
    struct Case {
        const char* name;
        PdfSpec spec;
        int expectedPages;
    };
    PdfSpec nested;
    nested.pages = 7;
    nested.nodeFanout = 2;
    PdfSpec images;
    images.pages = 3;
    images.images = {Image(ImageKind::Rgb, 16, 8, true), Image(ImageKind::Gray, 8, 8, false),
                     Image(ImageKind::Cmyk, 4, 4, false), Image(ImageKind::Mask, 9, 3, false)};
    PdfSpec inherit;
    inherit.pages = 2;
    inherit.inheritFromNode = true;
    inherit.images = {ImageSpec{}};
    PdfSpec crlf;
    crlf.eol = "\r\n";
    crlf.compactTypes = true;
    crlf.info = true;
    // Copied after nested has its seven pages and fan-out of two, which is why the object stream
    // case also expects 7.
    PdfSpec packed = nested;
    packed.objectStreams = true;
    packed.info = true;
    packed.images = {ImageSpec{}};
    const Case cases[] = {{"one page", PdfSpec{}, 1}, {"nested", nested, 7}, {"images", images, 3},
                          {"inherit", inherit, 2}, {"crlf compact", crlf, 1}, {"object streams", packed, 7}};

    fixture::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fixture::PdfFile file = fixture::BuildPdf(c.spec);
        EXPECT_EQ(static_cast<int>(file.pages.size()), c.expectedPages);
        if (!c.spec.objectStreams) {
            // The catalog must be object 1, and its recorded offset must land exactly on its
            // header. Eight bytes are compared: the seven of "1 0 obj" and the first of the line
            // end, which is a CR in the CRLF case. With object streams the catalog has no offset
            // and at() would throw.
            EXPECT_EQ(file.bytes.compare(file.offsets.at(file.catalog), 8, "1 0 obj" + c.spec.eol.substr(0, 1)), 0);
        }
        const auto path = dir / "f.pdf";
        fixture::WriteFile(path, file.bytes);
        // When the check returns nothing, only the builder's own page count and offset have been
        // tested for this shape.
        if (auto check = fixture::QpdfCheck(path)) {
            EXPECT_TRUE(fixture::QpdfCheckClean(*check)) << check->output;
            EXPECT_EQ(fixture::QpdfPageCount(path), c.expectedPages);
        }
    }
}

TEST(FixtureGenerator, NestedTreeHasIntermediateNodes)
{
    PdfSpec spec;
    spec.pages = 9;
    spec.nodeFanout = 3;
    const fixture::PdfFile file = fixture::BuildPdf(spec);
    EXPECT_EQ(file.nodes.size(), 4u);  // root over three nodes of three pages
    EXPECT_EQ(file.nodes.front(), file.rootNode);
    EXPECT_EQ(Count(file.bytes, "/Type /Pages"), 4u);
    // The trailing space keeps "/Type /Pages" out of this count.
    EXPECT_EQ(Count(file.bytes, "/Type /Page "), 9u);
}

TEST(FixtureGenerator, ObjectStreamsHideThePlainObjects)
{
    PdfSpec spec;
    spec.pages = 3;
    spec.objectStreams = true;
    const fixture::PdfFile file = fixture::BuildPdf(spec);
    // Without a trailing space the search covers pages and tree nodes alike.
    EXPECT_EQ(file.bytes.find("/Type /Page"), std::string::npos);   // all compressed
    EXPECT_EQ(file.bytes.find("trailer"), std::string::npos);
    EXPECT_NE(file.bytes.find("/Type /ObjStm"), std::string::npos);
    // The cross-reference offset leads to an object header here, not to the word xref, and that
    // object has the highest number. Only two characters are compared, so the number needs at
    // least two digits.
    EXPECT_EQ(file.bytes.compare(file.xrefOffset, 2, std::to_string(file.highestNumber).substr(0, 2)), 0);
    EXPECT_FALSE(file.offsets.contains(file.catalog));
}

TEST(FixtureGenerator, DamageKeepsOffsetsOrChangesThemAsNamed)
{
    PdfSpec spec;
    spec.pages = 2;
    fixture::PdfFile file = fixture::BuildPdf(spec);
    // The helpers below change the file in place, so the undamaged bytes are copied first.
    const std::string original = file.bytes;

    fixture::BlankXref(file);
    // Blanking overwrites without removing, so the offsets of all other objects stay true.
    EXPECT_EQ(file.bytes.size(), original.size());
    EXPECT_EQ(file.bytes.find("xref\n0 "), std::string::npos);
    EXPECT_NE(file.bytes.find("trailer"), std::string::npos);

    fixture::BlankObject(file, file.rootNode);
    EXPECT_EQ(file.bytes.find("/Type /Pages"), std::string::npos);

    fixture::DropTrailer(file);
    EXPECT_EQ(file.bytes.find("trailer"), std::string::npos);
    EXPECT_EQ(file.bytes.find("%%EOF"), std::string::npos);

    // Each LF gets a CR, even one that already has it: "b\r\n" becomes "b\r\r\n".
    EXPECT_EQ(fixture::ToCrlf("a\nb\r\n"), "a\r\nb\r\r\n");
    EXPECT_EQ(fixture::Truncate(original, 10), original.substr(0, 10));
    EXPECT_EQ(fixture::InsertBytes("abc", 1, "XY"), "aXYbc");
    const std::string garbled = fixture::Garbage(original, 100, 50, 7);
    EXPECT_EQ(garbled, fixture::Garbage(original, 100, 50, 7));  // deterministic
    EXPECT_NE(garbled, original);
    EXPECT_EQ(garbled.size(), original.size());
}
