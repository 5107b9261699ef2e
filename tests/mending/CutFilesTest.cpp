// Files cut short, as an interrupted copy or a full disk leaves them: the
// fonts and shared resources that writers put last, the page objects of a
// cut object stream, the page objects of a scan, the end of a content
// stream. In both modes each page whose content survives draws again, and a
// strict reader accepts the output.
#include "pdf/mending/ContentNames.h"
#include "pdf/mending/StandIns.h"
#include "pdf/streams/FlateData.h"
#include "pdf/streams/StreamMending.h"
#include "tests/fixtures/Oracles.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/RepairChecks.h"
#include "tests/fixtures/RepairModes.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The samples of a grey PGM, after its header.
std::string_view Samples(const std::string& pgm)
{
    size_t at = 0;
    for (int field = 0; field < 4 && at != std::string::npos; ++field)
        at = pgm.find_first_of(" \n", pgm.find_first_not_of(" \n", at));
    return at == std::string::npos ? std::string_view{} : std::string_view(pgm).substr(at + 1);
}

// The share of the source page's dark samples that are dark in the output's
// page too: ink where the source's text was.
double InkKept(const std::string& source, const std::string& output)
{
    const std::string_view a = Samples(source), b = Samples(output);
    size_t dark = 0, kept = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (static_cast<unsigned char>(a[i]) < 128) {
            ++dark;
            kept += static_cast<unsigned char>(b[i]) < 200 ? 1 : 0;
        }
    return a.size() == b.size() && dark > 0 ? static_cast<double>(kept) / static_cast<double>(dark) : 0.0;
}

bool HasInk(const std::string& pgm)
{
    const std::string_view samples = Samples(pgm);
    return std::any_of(samples.begin(), samples.end(), [](char c) { return static_cast<unsigned char>(c) < 200; });
}

// Forty lines of text down the page, each with a word of its own.
std::string FortyLines()
{
    std::string content;
    for (int line = 0; line < 40; ++line)
        content += "BT /F1 12 Tf 72 " + std::to_string(760 - line * 18) + " Td (Word" + std::to_string(100 + line) +
                   ") Tj ET\n";
    return content;
}

// What a composite font keeps as an object of its own besides its
// descendant, descriptor and /ToUnicode.
enum class CompositeExtra { None, CMap, DescendantsArray };

// Three pages that also show a word in a composite font: the font, its
// descendant, the descendant's descriptor and the /ToUnicode, in that order
// among the file's extras, then its encoding CMap or its /DescendantFonts
// array when it has one of its own.
fixture::PdfSpec CompositeFontPages(CompositeExtra extra = CompositeExtra::None)
{
    fixture::PdfSpec spec;
    spec.pages = 3;
    spec.extraObjects.resize(extra == CompositeExtra::None ? 4 : 5);
    const std::vector<int> n = fixture::BuildPdf(spec).extras;
    const auto ref = [&](int i) { return std::to_string(n[i]) + " 0 R"; };
    spec.extraObjects = {
        // With an array of its own, named as some writers name it: the
        // descendant's name and the CMap's.
        "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Arial" +
            std::string(extra == CompositeExtra::DescendantsArray ? "-Identity-H" : "") + " /Encoding " +
            (extra == CompositeExtra::CMap ? ref(4) : std::string("/Identity-H")) + " /DescendantFonts " +
            (extra == CompositeExtra::DescendantsArray ? ref(4) : "[" + ref(1) + "]") + " /ToUnicode " + ref(3) +
            " >>",
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+Arial /CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (Identity) /Supplement 0 >> /FontDescriptor " + ref(2) + " /CIDToGIDMap /Identity >>",
        "<< /Type /FontDescriptor /FontName /ABCDEF+Arial /Flags 32 /FontBBox [0 -200 1000 900] /ItalicAngle 0 "
        "/Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 >>",
    };
    const std::string cmap =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Zebra def /CMapType 2 def\n"
        "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
        "1 beginbfrange <0001> <0005> [<005A> <0065> <0062> <0072> <0061>] endbfrange\n"
        "endcmap CMapName currentdict /CMap defineresource pop end end\n";
    spec.extraObjects.push_back("<< /Length " + std::to_string(cmap.size()) + " >>stream\n" + cmap + "endstream");
    if (extra == CompositeExtra::DescendantsArray)
        spec.extraObjects.push_back("[" + ref(1) + "]");
    if (extra == CompositeExtra::CMap) {
        const std::string identity =
            "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Identity-H def /CMapType 1 def\n"
            "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
            "1 begincidrange <0000> <FFFF> 0 endcidrange\n"
            "endcmap CMapName currentdict /CMap defineresource pop end end\n";
        spec.extraObjects.push_back("<< /Type /CMap /CMapName /Identity-H /CIDSystemInfo << /Registry (Adobe) "
                                    "/Ordering (Identity) /Supplement 0 >> /Length " +
                                    std::to_string(identity.size()) + " >>stream\n" + identity + "endstream");
    }
    spec.fontsExtra = "/F2 " + ref(0);
    spec.pageContent = "BT /F2 24 Tf 72 600 Td <00010002000300040005> Tj ET\n";
    return spec;
}

// The file `spec` makes, with `damage` done to it, repaired in each mode:
// its facts, by its output "standard.pdf" or "advanced.pdf" in `dir`; empty
// when a repair fails (a test failure).
std::vector<std::pair<std::string, RepairFacts>> FactsOfBothModes(const fixture::PdfSpec& spec,
                                                                  const std::function<void(fixture::PdfFile&)>& damage,
                                                                  const fixture::TempDir& dir)
{
    fixture::PdfFile file = fixture::BuildPdf(spec);
    damage(file);
    const auto source = dir / "damaged.pdf";
    fixture::WriteFile(source, file.bytes);
    CVarkelAdvanceModeRecCls standard;
    CAdvancedRebuildCls advanced;
    const bool repaired = standard.ScanPdfObjects(source) && standard.WriteRepairedPdf(dir / "standard.pdf", source) &&
                          advanced.Run(source, dir / "advanced.pdf") == 1;
    EXPECT_TRUE(repaired);
    if (!repaired)
        return {};
    return {{"standard.pdf", standard.m_facts}, {"advanced.pdf", advanced.m_facts}};
}

fixture::PdfSpec ThreePages()
{
    fixture::PdfSpec spec;
    spec.pages = 3;
    spec.resourcesLast = true;
    return spec;
}

// Three pages that each draw a form showing a word in the form's own font:
// the form, then its font, among the file's extras.
fixture::PdfSpec PagesDrawingAForm()
{
    fixture::PdfSpec spec = ThreePages();
    spec.extraObjects.resize(2);
    const std::vector<int> n = fixture::BuildPdf(spec).extras;
    const std::string text = "BT /F9 24 Tf 72 500 Td (Formword) Tj ET\n";
    spec.extraObjects = {
        "<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F9 " + std::to_string(n[1]) +
            " 0 R >> >> /Length " + std::to_string(text.size()) + " >>stream\n" + text + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    spec.xobjectsExtra = "/Fm1 " + std::to_string(n[0]) + " 0 R ";
    spec.pageContent = "/Fm1 Do\n";
    return spec;
}

// The last page object moved to the file's end and cut there, inside its
// closing brackets (`kept` of them stay), with `tail` after it.
std::function<void(fixture::PdfFile&)> LastPageCutByTheEnd(size_t kept, std::string tail)
{
    return [kept, tail](fixture::PdfFile& f) {
        const auto [begin, end] = f.ObjectRange(f.pages.back());
        const std::string page = f.bytes.substr(begin, end - begin);
        f.bytes = f.bytes.substr(0, begin) + f.bytes.substr(end, f.xrefOffset - end) +
                  page.substr(0, page.rfind(">>") + kept) + tail;
    };
}

}  // namespace

TEST(CutFiles, PagesWhoseContentSurvivesDrawAgainInBothModes)
{
    struct Case {
        const char* name;
        fixture::PdfSpec spec;
        std::function<void(fixture::PdfFile&)> damage;
        size_t pages;                      // that come back
        std::vector<std::string> found;    // words pdftotext finds in the output
        std::vector<std::string> absent;   // words it must not
        bool sameInk;                      // each page draws ink where the source's page does
    };
    fixture::PdfSpec shared = ThreePages();
    shared.sharedResources = true;
    fixture::PdfSpec inherited = ThreePages();
    inherited.inheritFromNode = true;
    fixture::PdfSpec packed = ThreePages();
    packed.objectStreams = true;
    packed.plainPages = 1;
    fixture::PdfSpec scan;
    scan.pages = 3;
    scan.text = false;
    for (int i = 0; i < 3; ++i)
        scan.images.push_back(fixture::Image(fixture::ImageKind::Gray, 1240, 1754, true));
    fixture::PdfSpec cutContent;
    cutContent.text = false;
    cutContent.flateContent = true;
    cutContent.pageContent = FortyLines();
    const std::vector<std::string> pageWords = {"Page 1", "Page 2", "Page 3"};
    // Graphics states named as a word processor names them (their fillers
    // fall on the catalog's number), and a catalog entry whose object went
    // with the cut: a reader that rebuilds its table from the bytes for the
    // missing object must still find the catalog.
    fixture::PdfSpec namedGone = ThreePages();
    namedGone.catalogExtra = "/ViewerPreferences 40 0 R ";
    namedGone.pageExtra = "/Note<</ExtGState<</GS10 10 0 R/GS11 11 0 R>>>>";

    const Case cases[] = {
        {"fonts-cut", ThreePages(),
         [](fixture::PdfFile& f) { f.bytes = fixture::Truncate(f.bytes, f.offsets.at(f.font)); }, 3, pageWords, {},
         true},
        {"catalog-entry-cut", namedGone,
         [](fixture::PdfFile& f) { f.bytes = fixture::Truncate(f.bytes, f.offsets.at(f.font)); }, 3, pageWords, {},
         true},
        {"shared-resources-cut", shared,
         [](fixture::PdfFile& f) { f.bytes = fixture::Truncate(f.bytes, f.offsets.at(f.resources)); }, 3, pageWords,
         {}, true},
        // The pages took their /Resources from the node, which is gone, as is the font.
        {"node-resources-cut", inherited,
         [](fixture::PdfFile& f) {
             fixture::BlankObject(f, f.rootNode);
             f.bytes = fixture::Truncate(f.bytes, f.offsets.at(f.font));
         },
         3, pageWords, {}, true},
        // The form's own font went with the cut as well as the pages' font.
        {"form-font-cut", PagesDrawingAForm(),
         [](fixture::PdfFile& f) {
             fixture::BlankObject(f, f.extras[1]);
             f.bytes = fixture::Truncate(f.bytes, f.offsets.at(f.font));
         },
         3, {"Page 1", "Page 3", "Formword"}, {}, true},
        // The composite font stays while its descendant is gone: MuPDF and
        // poppler draw it with a font of their own and take its word from
        // its /ToUnicode, so nothing may stand in for it.
        {"descendant-font-lost", CompositeFontPages(),
         [](fixture::PdfFile& f) { fixture::BlankObject(f, f.extras[1]); }, 3, {"Page 1", "Zebra"}, {}, false},
        // The first page object stands plain; the other two, the tree and the
        // font went with the object stream.
        {"object-stream-cut", packed,
         [](fixture::PdfFile& f) { f.bytes = fixture::Truncate(f.bytes, f.offsets.at(f.objectStream)); }, 3,
         pageWords, {}, true},
        // Each page image stays; the pages, their content and the tree are gone.
        {"scan-pages-cut", scan,
         [](fixture::PdfFile& f) {
             for (const int page : f.pages) {
                 fixture::BlankObject(f, page);
                 fixture::BlankObject(f, page + 1);
             }
             fixture::BlankObject(f, f.rootNode);
         },
         3, {}, {}, false},
        {"content-cut-halfway", cutContent,
         [](fixture::PdfFile& f) {
             const auto [begin, end] = f.DataRange(f.pages.front() + 1);
             f.bytes = fixture::Truncate(f.bytes, begin + (end - begin) / 2);
         },
         1, {"Word100", "Word105"}, {"Word139"}, false},
        {"page-cut-before-its-end", ThreePages(), LastPageCutByTheEnd(0, ""), 3, pageWords, {}, true},
        {"page-cut-inside-its-end", ThreePages(), LastPageCutByTheEnd(1, ""), 3, pageWords, {}, true},
        {"page-cut-then-zeroed", ThreePages(), LastPageCutByTheEnd(1, std::string(64, '\0')), 3, pageWords, {}, true},
    };

    fixture::TempDir dir;
    fixture::RunningScope running;
    for (const Case& c : cases) {
        fixture::PdfFile file = fixture::BuildPdf(c.spec);
        const auto intact = dir / (std::string(c.name) + "-intact.pdf");
        fixture::WriteFile(intact, file.bytes);
        const auto expected = fixture::RenderGreyPages(intact, dir / (std::string(c.name) + "-expected"));
        c.damage(file);
        const auto source = dir / (std::string(c.name) + ".pdf");
        fixture::WriteFile(source, file.bytes);
        for (const auto& [mode, repair] : fixture::kRepairModes) {
            SCOPED_TRACE(std::string(c.name) + " / " + mode);
            const auto pages = fixture::RepairedCleanAndRendered(mode, repair, source, dir.path(), c.name);
            if (expected.empty())
                continue;   // no renderer
            ASSERT_EQ(pages.size(), c.pages);
            for (size_t i = 0; i < pages.size(); ++i) {
                EXPECT_TRUE(HasInk(pages[i])) << "page " << i + 1 << " draws nothing";
                if (c.sameInk) {
                    EXPECT_GT(InkKept(expected[i], pages[i]), 0.9) << "page " << i + 1;
                }
            }
            const auto output = dir / (std::string(c.name) + "-" + mode + "-out.pdf");
            const fixture::ToolResult text = fixture::RunTool({"pdftotext", output.string(), "-"});
            for (const std::string& word : c.found)
                EXPECT_NE(text.output.find(word), std::string::npos) << word << " in:\n" << text.output;
            for (const std::string& word : c.absent)
                EXPECT_EQ(text.output.find(word), std::string::npos) << word << " in:\n" << text.output;
        }
    }
}

// The report names the places that pages made from orphaned content take:
// a blank kept for a lost kid in the kid's place, the rest after the pages
// that survive. Each named page shows its own content.
TEST(CutFiles, PagesFromOrphanedContentAreNamedByTheirPlace)
{
    fixture::PdfSpec packed = ThreePages();
    packed.objectStreams = true;
    packed.plainPages = 1;
    fixture::PdfSpec four = ThreePages();
    four.pages = 4;
    const struct {
        const char* name;
        fixture::PdfSpec spec;
        std::function<void(fixture::PdfFile&)> damage;
        std::vector<int64_t> places;
    } cases[] = {
        {"second page object lost", four, [](fixture::PdfFile& f) { fixture::BlankObject(f, f.pages[1]); }, {2}},
        {"tree and last two pages in a cut object stream", packed,
         [](fixture::PdfFile& f) { f.bytes = fixture::Truncate(f.bytes, f.offsets.at(f.objectStream)); }, {2, 3}},
        // The page object itself comes back, closed where the cut left it.
        {"last page object cut by the file's end", ThreePages(), LastPageCutByTheEnd(1, ""), {}},
        {"last page object cut, then zeroed", ThreePages(), LastPageCutByTheEnd(0, std::string(64, '\0')), {}},
    };
    fixture::TempDir dir;
    fixture::RunningScope running;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [output, facts] : FactsOfBothModes(c.spec, c.damage, dir)) {
            SCOPED_TRACE(output);
            EXPECT_EQ(facts.orphanedContentPages, c.places);
            for (const int64_t place : facts.orphanedContentPages) {
                const fixture::ToolResult text = fixture::RunTool(
                    {"pdftotext", "-f", std::to_string(place), "-l", std::to_string(place), (dir / output).string(), "-"});
                EXPECT_NE(text.output.find("Page " + std::to_string(place)), std::string::npos) << text.output;
            }
        }
    }
}

// What the end of a file cut inside a stream leaves: page content is kept up
// to its last whole line, compressed again; a font program's part is no
// font, and stands as null so that a reader draws as it would without it.
TEST(CutFiles, StreamCutByTheFileEnd)
{
    const std::string content = FortyLines();
    const std::string packed = pdf::Deflate(content);
    std::string font = "\x80\x01";
    for (int i = 0; i < 4000; ++i)
        font += static_cast<char>((i * 7919) & 0xFF);
    const std::string packedFont = pdf::Deflate(font);
    const struct {
        const char* name;
        std::string head;
        std::string data;
        bool kept;
    } cases[] = {
        {"content", "<< /Length 9999 /Filter /FlateDecode >>", packed.substr(0, packed.size() / 2), true},
        {"plain content, zeroed tail", "<< /Length 9999 >>", content.substr(0, content.size() / 2) + std::string(64, '\0'),
         true},
        {"font program", "<< /Length1 4002 /Length 9999 /Filter /FlateDecode >>",
         packedFont.substr(0, packedFont.size() / 2), false},
    };
    fixture::RunningScope running;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = "%PDF-1.4\n5 0 obj\n" + c.head + "\nstream\n" + c.data;
        const std::string_view object = std::string_view(source).substr(source.find("5 0 obj"));
        pdf::StreamMending mending(source, pdf::ReadSourceFacts(source));
        const auto mended = mending.Mended(object);
        ASSERT_TRUE(mended.has_value());
        if (!c.kept) {
            EXPECT_EQ(*mended, "5 0 obj\nnull\nendobj\n");
            continue;
        }
        ASSERT_TRUE(mended->ends_with("\nendstream\nendobj\n")) << *mended;
        std::string data = pdf::DecodedStreamData(*mended, 1 << 20);
        while (data.ends_with('\n'))
            data.pop_back();   // the line end before "endstream"
        EXPECT_TRUE(data.starts_with(content.substr(0, 40)));
        EXPECT_TRUE(data.ends_with(") Tj ET")) << data;
        EXPECT_LT(data.size(), content.size());
        EXPECT_EQ(data.find('\0'), std::string::npos);
    }
}

// A font whose dictionary holds a token no reader knows is still the font
// the pages name: nothing stands in for it, in either mode.
TEST(CutFiles, FontWithAStrayTokenIsNotTakenForLost)
{
    fixture::RunningScope running;
    fixture::TempDir dir;
    const auto strayToken = [](fixture::PdfFile& file) {
        const std::string from = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
        const size_t at = file.bytes.find(from);
        ASSERT_NE(at, std::string::npos);
        file.bytes.replace(at, from.size(),
                           "<<\n/BaseFont /Arial,Unicode MS\n/Encoding /WinAnsiEncoding\n/Subtype /Type1\n/Type /Font\n>>");
    };
    const auto modes = FactsOfBothModes(ThreePages(), strayToken, dir);
    ASSERT_EQ(modes.size(), 2U);
    for (const auto& [output, facts] : modes) {
        EXPECT_EQ(facts.fontsSubstituted, 0) << output;
        EXPECT_EQ(fixture::ReadFile(dir / output).find("/BaseFont/Helvetica/Encoding"), std::string::npos) << output;
    }
}

// An XObject whose name, in every surviving resource dictionary, stands
// for one object that survives is what the name meant where the dictionary
// is gone too: a rebuilt dictionary keeps it, and content that draws only
// it becomes a page. A name that stands for two objects, or for none, is
// left out.
TEST(CutFiles, RebuiltResourcesKeepTheXObjectsTheirNamesAlwaysMean)
{
    const auto stream = [](int number, const std::string& data) {
        return std::to_string(number) + " 0 obj\n<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
               "\nendstream\nendobj\n";
    };
    const std::string image = " 0 obj\n<< /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray "
                              "/BitsPerComponent 8 /Length 64 >>\nstream\n" + std::string(64, '\0') + "\nendstream\nendobj\n";
    const std::vector<std::string> objects = {
        "1 0 obj\n<< /Type /Page /Resources << /Font << /F1 5 0 R >> /XObject << /Logo 6 0 R /Im1 7 0 R >> >> "
        "/Contents 3 0 R >>\nendobj\n",
        "2 0 obj\n<< /Type /Page /Resources << /XObject << /Logo 6 0 R /Im1 8 0 R >> >> /Contents 4 0 R >>\nendobj\n",
        stream(3, "BT /F1 12 Tf (one) Tj ET"),
        stream(4, "/Logo Do"),
        "5 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\n",
        "6" + image, "7" + image, "8" + image,
        // Its page names resources that are gone.
        "10 0 obj\n<< /Type /Page /Resources 11 0 R /Contents 12 0 R >>\nendobj\n",
        stream(12, "BT /F1 12 Tf (two) Tj ET /Logo Do /Im1 Do /Gone Do"),
        // Its page is gone: it draws only the logo.
        stream(13, "q 100 0 0 100 0 0 cm /Logo Do Q"),
    };
    std::string source;
    for (const std::string& object : objects)
        source += object;
    fixture::RunningScope running;
    pdf::StandIns standIns(source);
    for (const std::string& object : objects)
        standIns.Note(std::string_view(source).substr(source.find(object), object.size()));
    const pdf::StandInPlan plan = standIns.Plan(20);
    ASSERT_EQ(plan.objects.size(), 1U);
    EXPECT_EQ(plan.objects[0].number, 11);
    EXPECT_EQ(plan.objects[0].text,
              "11 0 obj\n<</Font<</F1 5 0 R>>/XObject<</Logo 6 0 R>>/ProcSet[/PDF/Text/ImageB/ImageC/ImageI]>>\nendobj\n");
    ASSERT_EQ(plan.pages.size(), 1U);
    EXPECT_EQ(plan.pages[0].entries,
              "/Resources<</XObject<</Logo 6 0 R>>/ProcSet[/PDF/Text/ImageB/ImageC/ImageI]>>/Contents 13 0 R");
}

// What stands in for a font whose object survives only as a fragment (no
// /Type, /Subtype or /BaseFont left): the family its descriptor's name or
// its widths tell (all glyphs of one width: fixed pitch), else the resource
// name's, else Helvetica; its widths are kept.
TEST(CutFiles, StandInFamilyFromWhatSurvivesOfTheFont)
{
    const struct {
        const char* fragment;   // object 5; object 6 an array, object 7 a descriptor
        const char* resourceName;
        const char* family;
    } cases[] = {
        {"<< /FirstChar 32 /LastChar 35 /Widths [600 600 0 600] >>", "/F1", "/Courier"},
        {"<< /FirstChar 32 /LastChar 35 /Widths 6 0 R >>", "/F1", "/Courier"},
        {"<< /FirstChar 32 /LastChar 35 /Widths [278 600 556 600] >>", "/F1", "/Helvetica"},
        {"<< /FirstChar 32 /LastChar 35 /Widths [278 600 556 600] >>", "/TT2", "/Courier"},
        {"<< /FontDescriptor 7 0 R /FirstChar 32 /LastChar 33 /Widths [600 600] >>", "/F1", "/Times-Roman"},
    };
    fixture::RunningScope running;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fragment);
        const std::vector<std::string> objects = {
            std::string("1 0 obj\n<< /Type /Page /Resources << /Font << ") + c.resourceName +
                " 5 0 R >> >> /Contents 3 0 R >>\nendobj\n",
            "3 0 obj\n<< /Length 3 >>\nstream\n(x)\nendstream\nendobj\n",
            std::string("5 0 obj\n") + c.fragment + "\nendobj\n",
            "6 0 obj\n[600 600 0 600]\nendobj\n",
            "7 0 obj\n<< /FontName /ABCDEF+TimesNewRoman,Bold >>\nendobj\n",
        };
        std::string source;
        for (const std::string& object : objects)
            source += object;
        pdf::StandIns standIns(source);
        for (const std::string& object : objects)
            standIns.Note(std::string_view(source).substr(source.find(object), object.size()));
        const pdf::StandInPlan plan = standIns.Plan(20);
        ASSERT_EQ(plan.objects.size(), 1U);
        EXPECT_EQ(plan.fontsSubstituted, 1);
        EXPECT_NE(plan.objects[0].text.find(std::string("/BaseFont") + c.family + "/"), std::string::npos)
            << plan.objects[0].text;
        EXPECT_NE(plan.objects[0].text.find("/Widths "), std::string::npos) << plan.objects[0].text;
    }
}

// A composite font whose descendant or encoding CMap is gone shows its
// text only through its /ToUnicode (readers draw it with a font of their
// own); when that is gone too, or cut by the file's end, the report notes
// the font as not recovered. Nothing stands in for it either way; only a
// lost /DescendantFonts array is written again for the descendant that
// survives under the font's name.
TEST(CutFiles, CompositeFontsThatLostTheirTextAreNotedAsNotRecovered)
{
    const auto blank = [](std::vector<int> extras) {
        return [extras](fixture::PdfFile& f) {
            for (const int i : extras)
                fixture::BlankObject(f, f.extras[i]);
        };
    };
    using enum CompositeExtra;
    const struct {
        const char* name;
        CompositeExtra extra;
        std::function<void(fixture::PdfFile&)> damage;
        int64_t notRecovered;
        bool arrayWritten;   // "[descendant 0 R]" under the lost array's number
    } cases[] = {
        {"descendant lost, /ToUnicode kept", None, blank({1}), 0, false},
        {"/ToUnicode lost, descendant kept", None, blank({3}), 0, false},
        {"CMap lost, /ToUnicode kept", CMap, blank({4}), 0, false},
        {"descendant and /ToUnicode lost", None, blank({1, 3}), 1, false},
        {"CMap and /ToUnicode lost", CMap, blank({3, 4}), 1, false},
        {"descendant lost, /ToUnicode cut by the file's end", None,
         [](fixture::PdfFile& f) {
             fixture::BlankObject(f, f.extras[1]);
             const auto [begin, end] = f.DataRange(f.extras[3]);
             f.bytes = fixture::Truncate(f.bytes, begin + (end - begin) / 2);
         },
         1, false},
        {"descendants array and /ToUnicode lost", DescendantsArray, blank({3, 4}), 0, true},
        {"descendants array, descendant and /ToUnicode lost", DescendantsArray, blank({1, 3, 4}), 1, false},
    };
    fixture::TempDir dir;
    fixture::RunningScope running;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> extras = fixture::BuildPdf(CompositeFontPages(c.extra)).extras;
        const std::string array =
            std::to_string(extras.back()) + " 0 obj\n[" + std::to_string(extras[1]) + " 0 R]\nendobj";
        for (const auto& [output, facts] : FactsOfBothModes(CompositeFontPages(c.extra), c.damage, dir)) {
            SCOPED_TRACE(output);
            EXPECT_EQ(facts.fontsNotRecovered, c.notRecovered);
            EXPECT_EQ(facts.fontsSubstituted, 0);
            EXPECT_EQ(facts.pages, 3);
            EXPECT_EQ(fixture::ReadFile(dir / output).find(array) != std::string::npos, c.arrayWritten);
        }
    }
}

// Three pages that also show three glyphs of an embedded TrueType CIDFont:
// the font, its descendant (with `map` as its /CIDToGIDMap, "MAP" standing
// for the map stream's number), the descriptor, the font program, the /W
// array and a map stream (CIDs 0 to 3 to glyphs 0, 3, 2, 1), in that order
// among the file's extras; the program is FlateDecoded when `flate`.
fixture::PdfSpec CidFontPages(std::string map, bool flate)
{
    fixture::PdfSpec spec;
    spec.pages = 3;
    spec.extraObjects.resize(6);
    const std::vector<int> n = fixture::BuildPdf(spec).extras;
    const auto ref = [&](int i) { return std::to_string(n[i]) + " 0 R"; };
    if (const size_t at = map.find("MAP"); at != std::string::npos)
        map.replace(at, 3, ref(5));
    const std::string program = fixture::TrueTypeProgram({0, 1229, 1434, 1024, 1024}, 2048, 4, 2000);
    const std::string data = flate ? pdf::Deflate(program) : program;
    const std::string cidToGid("\0\0\0\3\0\2\0\1", 8);
    spec.extraObjects = {
        "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Zebra /Encoding /Identity-H /DescendantFonts [" + ref(1) +
            "] >>",
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+Zebra /CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (Identity) /Supplement 0 >> /FontDescriptor " + ref(2) + map + " /DW 1000 /W " + ref(4) + " >>",
        "<< /Type /FontDescriptor /FontName /ABCDEF+Zebra /Flags 32 /FontBBox [0 -200 1000 900] /ItalicAngle 0 "
        "/Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 " + ref(3) + " >>",
        "<< /Length1 " + std::to_string(program.size()) + (flate ? " /Filter /FlateDecode" : "") + " /Length " +
            std::to_string(data.size()) + " >>stream\n" + data + "\nendstream",
        "[0[0 600 700] 3 4 500]",
        "<< /Length 8 >>stream\n" + cidToGid + "\nendstream",
    };
    spec.fontsExtra = "/F2 " + ref(0);
    spec.pageContent = "BT /F2 24 Tf 72 600 Td <000100020003> Tj ET\n";
    return spec;
}

// A TrueType CIDFont whose /W array went with the cut while its program
// survived (whole, or cut past its metric tables) gets the array back from
// the program's metrics, when its CIDs are its glyph numbers or a map
// stream that survives maps them; a program cut within its metrics, or a
// map that is lost or no stream, leave it gone.
TEST(CutFiles, LostCidWidthsComeBackFromTheFontProgram)
{
    const auto blank = [](std::vector<int> extras) {
        return [extras](fixture::PdfFile& f) {
            for (const int i : extras)
                fixture::BlankObject(f, f.extras[i]);
        };
    };
    // The file's end inside the program's data, `kept` bytes of it left.
    const auto cutProgram = [](size_t kept) {
        return [kept](fixture::PdfFile& f) {
            f.bytes = fixture::Truncate(f.bytes, f.DataRange(f.extras[3]).first + kept);
        };
    };
    const std::string byGlyph = "[0[0 600 700] 3 4 500]";
    const struct {
        const char* name;
        std::string map;
        bool flate;
        std::function<void(fixture::PdfFile&)> damage;
        std::string array;   // written again under the array's number; empty: not written
    } cases[] = {
        {"/W lost", " /CIDToGIDMap /Identity", true, blank({4}), byGlyph},
        {"/W lost, no /CIDToGIDMap", "", true, blank({4}), byGlyph},
        {"/W lost, CIDs mapped by a stream", " /CIDToGIDMap MAP", true, blank({4}), "[0[0 500 700 600]]"},
        {"/W and the map stream lost", " /CIDToGIDMap MAP", true, blank({4, 5}), ""},
        {"/W lost, a map that is no stream", " /CIDToGIDMap 1 0 R", true, blank({4}), ""},
        {"cut in the program's glyph data", " /CIDToGIDMap /Identity", false, cutProgram(300), byGlyph},
        {"cut in the program's metrics", " /CIDToGIDMap /Identity", false, cutProgram(200), ""},
    };
    fixture::TempDir dir;
    fixture::RunningScope running;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fixture::PdfSpec spec = CidFontPages(c.map, c.flate);
        // The array as written under its number: "N 0 obj\n[...]\nendobj".
        const std::string head = std::to_string(fixture::BuildPdf(spec).extras[4]) + " 0 obj\n[";
        for (const auto& [output, facts] : FactsOfBothModes(spec, c.damage, dir)) {
            SCOPED_TRACE(output);
            EXPECT_EQ(facts.pages, 3);
            EXPECT_EQ(facts.fontsSubstituted, 0);
            const std::string text = fixture::ReadFile(dir / output);
            const size_t at = text.find(head);
            const size_t end = at == std::string::npos ? at : text.find("\nendobj", at);
            const size_t from = at + head.size() - 1;
            EXPECT_EQ(end == std::string::npos ? "" : text.substr(from, end - from), c.array);
            if (auto check = fixture::QpdfCheck(dir / output)) {
                EXPECT_TRUE(fixture::QpdfCheckClean(*check)) << check->output;
            }
        }
    }
}

// Scans whose last two page objects went with the cut: their images come
// back as pages at the resolution the surviving page's images show, so all
// three pages have one size. A page of strips (1240 pixels wide, a page's
// rows in strips of 220, the last often shorter) takes its strips top
// first, and ends where the surviving page's height or a short strip says.
TEST(CutFiles, ScannedPagesComeBackAtTheSurvivingScansResolution)
{
    if (!fixture::ToolInstalled("pdfinfo"))
        GTEST_SKIP() << "pdfinfo not installed";
    const auto strip = [](int rows, int level) {
        return "<< /Type /XObject /Subtype /Image /Width 1240 /Height " + std::to_string(rows) +
               " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode /Length " +
               std::to_string(pdf::Deflate(std::string(size_t{1240} * rows, static_cast<char>(level))).size()) +
               " >>stream\n" + pdf::Deflate(std::string(size_t{1240} * rows, static_cast<char>(level))) +
               "\nendstream";
    };
    fixture::PdfSpec images;
    images.pages = 3;
    images.text = false;
    for (int i = 0; i < 3; ++i)
        images.images.push_back(fixture::Image(fixture::ImageKind::Gray, 1240, 1754, true));
    // One page stands, shown as eight strips; the strips of two more follow
    // with no page to show them: eight of 220 rows, then seven and a short one.
    fixture::PdfSpec strips;
    strips.text = false;
    for (int i = 0; i < 8; ++i) {
        fixture::ImageSpec image;
        image.kind = fixture::ImageKind::Raw;
        const std::string full = strip(220, 128);
        image.rawDictionary = full.substr(full.find("/Width"), full.find(" /Length") - full.find("/Width"));
        image.rawData = pdf::Deflate(std::string(size_t{1240} * 220, '\x80'));
        strips.images.push_back(image);
    }
    std::vector<int> levels;
    for (int i = 0; i < 8; ++i)
        levels.push_back(20 + 25 * i);
    for (int page = 0; page < 2; ++page)
        for (int i = 0; i < 8; ++i)
            strips.extraObjects.push_back(strip(page == 1 && i == 7 ? 200 : 220, levels[i]));

    const struct {
        const char* name;
        fixture::PdfSpec spec;
        bool pagesLost;   // pages 2 and 3 are blanked, else they never stood
        std::vector<std::string> sizes;
        bool stripsInOrder;
    } cases[] = {
        // 1754 pixels over 792 points: about 159 dpi.
        {"page images", images, true, {"Page    2 size:  562 x 794", "Page    3 size:  562 x 794"}, false},
        // 1760 pixels over 792 points: 160 dpi.
        {"strips", strips, false, {"Page    2 size:  558 x 792", "Page    3 size:  558 x 783"}, true},
    };
    fixture::TempDir dir;
    fixture::RunningScope running;
    for (const auto& c : cases) {
        fixture::PdfFile file = fixture::BuildPdf(c.spec);
        for (size_t i = 1; c.pagesLost && i < file.pages.size(); ++i) {
            fixture::BlankObject(file, file.pages[i]);
            fixture::BlankObject(file, file.pages[i] + 1);
        }
        const auto source = dir / (std::string(c.name) + ".pdf");
        fixture::WriteFile(source, file.bytes);
        for (const auto& [mode, repair] : fixture::kRepairModes) {
            SCOPED_TRACE(std::string(c.name) + " / " + mode);
            const auto pages = fixture::RepairedCleanAndRendered(mode, repair, source, dir.path(), c.name);
            const auto output = dir / (std::string(c.name) + "-" + mode + "-out.pdf");
            const fixture::ToolResult info = fixture::RunTool({"pdfinfo", "-f", "1", "-l", "9", output.string()});
            EXPECT_NE(info.output.find("Page    3 size"), std::string::npos) << info.output;
            EXPECT_EQ(info.output.find("Page    4 size"), std::string::npos) << info.output;
            for (const std::string& size : c.sizes)
                EXPECT_NE(info.output.find(size), std::string::npos) << info.output;
            if (!c.stripsInOrder || pages.size() != 3)
                continue;
            // The middle of each strip's rows, down the middle of the page.
            for (size_t page = 1; page < 3; ++page) {
                const std::string_view samples = Samples(pages[page]);
                const size_t width = 186, height = samples.size() / width;
                ASSERT_EQ(samples.size() % width, 0U) << "page " << page + 1;
                for (size_t i = 0; i < 8; ++i) {
                    const size_t row = (i * 220 + 100) * height / (page == 1 ? 1760 : 1740);
                    const int level = static_cast<unsigned char>(samples[row * width + width / 2]);
                    EXPECT_NEAR(level, levels[i], 8) << "page " << page + 1 << ", strip " << i + 1;
                }
            }
        }
    }
}
