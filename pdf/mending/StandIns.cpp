#include "pdf/mending/StandIns.h"

#include "pdf/syntax/ByteText.h"
#include "pdf/syntax/NumberTable.h"
#include "pdf/syntax/ObjectNumberRange.h"
#include "pdf/mending/ContentNames.h"
#include "pdf/syntax/PdfDictionary.h"
#include "pdf/syntax/References.h"
#include "pdf/streams/StreamBodies.h"
#include "runstate/RecoveryJob.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace {

// No content stream is read past this for its names.
constexpr uint64_t kMaxDecodedContent = uint64_t{64} << 20;
constexpr std::string_view kLetter = "[0 0 612 792]";
constexpr std::string_view kProcSet = "/ProcSet[/PDF/Text/ImageB/ImageC/ImageI]";
// A scanned page: this many pixels on its longer side at least, and a page's
// shape (Letter 1.29, A4 1.41, Legal 1.65).
constexpr int64_t kPageImageSide = 1000;
constexpr double kPageShapeLow = 1.2;
constexpr double kPageShapeHigh = 1.7;
constexpr double kScanDpi = 300.0;
constexpr long kLowestScanDpi = 50;
constexpr long kHighestScanDpi = 1200;

std::string_view ValueOf(const pdf::Dictionary& dictionary, std::string_view key)
{
    const pdf::DictionaryEntry* entry = dictionary.Find(key);
    return entry == nullptr ? std::string_view{} : entry->value;
}

bool IsStream(std::string_view text)
{
    return pdf::TextBeforeStreamData(text).size() != text.size();
}

bool IsFontDictionary(const pdf::Dictionary& dictionary)
{
    static constexpr std::array kSubtypes = {"/Type1", "/TrueType", "/Type0", "/Type3", "/MMType1"};
    const std::string_view subtype = ValueOf(dictionary, "/Subtype");
    return ValueOf(dictionary, "/Type") == "/Font" || !ValueOf(dictionary, "/BaseFont").empty() ||
           std::find(kSubtypes.begin(), kSubtypes.end(), subtype) != kSubtypes.end();
}

// Times-Roman, Courier or Helvetica, from what survives of a font's name.
std::string_view StandardFamily(std::string_view name)
{
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower.find("times") != std::string::npos)
        return "/Times-Roman";
    if (lower.find("mono") != std::string::npos || lower.find("courier") != std::string::npos ||
        lower.find("tt") != std::string::npos)
        return "/Courier";
    return "/Helvetica";
}

// The longer side of a page-sized image that is no mask, in pixels; 0 for
// any other image.
int64_t PageImageSide(const pdf::Dictionary& head)
{
    const int64_t width = pdf::LeadingNumber(ValueOf(head, "/Width"));
    const int64_t height = pdf::LeadingNumber(ValueOf(head, "/Height"));
    if (width <= 0 || height <= 0 || std::max(width, height) < kPageImageSide || head.Find("/ImageMask"))
        return 0;
    const double shape = static_cast<double>(std::max(width, height)) / static_cast<double>(std::min(width, height));
    return shape < kPageShapeLow || shape > kPageShapeHigh ? 0 : std::max(width, height);
}

// The longer side of a "[x0 y0 x1 y1]" box in points; 0 when it does not read.
double BoxLongerSide(std::string_view box)
{
    const std::string text(box.substr(0, 256));
    std::array<double, 4> v{};
    const char* at = text.c_str() + (text.starts_with('[') ? 1 : 0);
    for (double& number : v) {
        char* end = nullptr;
        number = std::strtod(at, &end);
        if (end == at || !std::isfinite(number))
            return 0;
        at = end;
    }
    return std::max(std::abs(v[2] - v[0]), std::abs(v[3] - v[1]));
}

class Planner {
public:
    Planner(const std::deque<pdf::StandIns::Noted>& noted, const std::vector<std::pair<int32_t, std::string>>& nodes,
            int32_t firstFree)
        : m_noted(noted), m_next(firstFree)
    {
        for (const auto& [number, text] : nodes)
            m_nodes[number] = text;
        for (size_t i = 0; i < noted.size(); ++i)
            m_byNumber.Set(noted[i].number, static_cast<uint32_t>(i));
    }

    pdf::StandInPlan Make();

private:
    struct LostResources {
        int32_t number = 0;
        std::vector<int32_t> contents;   // of every page that names it
    };

    std::optional<std::string_view> Text(int32_t number) const
    {
        const uint32_t found = m_byNumber.Get(number);
        return found == kNone ? std::nullopt : std::optional(m_noted[found].Text());
    }
    // The last definition of its number, or one of the same text before it.
    bool Counts(const pdf::StandIns::Noted& noted) const
    {
        const pdf::StandIns::Noted& last = m_noted[m_byNumber.Get(noted.number)];
        return &last == &noted || last.Text() == noted.Text();
    }
    // `visit(number, text)` for each object that counts, in the order noted.
    template <typename Visit>
    bool ForEachCounted(Visit&& visit) const
    {
        for (const pdf::StandIns::Noted& noted : m_noted) {
            if (!IsProcessRunning())
                return false;
            if (Counts(noted))
                visit(noted.number, noted.Text());
        }
        return true;
    }
    // The dictionary a value is or names; empty when that is gone.
    pdf::Dictionary Resolved(std::string_view value) const
    {
        if (value.starts_with("<<"))
            return pdf::ReadDictionary(value, 0);
        if (const auto text = Text(pdf::ReferencedNumber(value)))
            return pdf::ReadObjectDictionary(*text);
        return {};
    }
    std::string_view InheritedResources(int32_t parent);
    bool Survives(std::string_view value) const
    {
        const int32_t number = pdf::ReferencedNumber(value);
        return number == 0 ? !value.empty() : Text(number).has_value();
    }

    void ReadPages();
    void NoteLostFonts(const pdf::Dictionary& resources);
    std::string StandInFontText(int32_t number, std::string_view resourceName) const;
    int32_t StandInFontFor(const std::string& resourceName);
    std::string ResourcesFor(const pdf::ContentUse& use);
    void AddPage(std::string_view mediaBox, const std::string& resources, int32_t contents);
    void AddOrphanedContent(int32_t number, std::string_view text, const pdf::Dictionary& head);
    void AddPageImage(int32_t number, const pdf::Dictionary& head);
    int64_t OnePageImageSide(const pdf::Dictionary& resources) const;
    void NoteScanResolution(int64_t pixels, std::string_view mediaBox);
    double ScanResolution() const;
    pdf::ContentUse UseOf(const std::vector<int32_t>& contents) const;
    void NoteGoneNumbers();
    int32_t Fresh() { return m_plan.highestNumber = m_next++; }

    static constexpr uint32_t kNone = UINT32_MAX;

    const std::deque<pdf::StandIns::Noted>& m_noted;
    pdf::NumberTable<uint32_t> m_byNumber{kNone};   // the last one noted, by number
    std::unordered_map<int32_t, std::string_view> m_nodes;   // as the output writes them
    std::unordered_map<int32_t, std::string_view> m_inheritedBelow;   // by the node a page names
    std::vector<int32_t> m_inheritedLost;   // contents of pages whose node's /Resources is gone
    int32_t m_next;
    pdf::StandInPlan m_plan;

    pdf::NumberTable<bool> m_referenced;   // what the objects that count name
    std::unordered_set<int32_t> m_pageContents;
    std::map<std::string, int, std::less<>> m_mediaBoxes;
    std::set<std::string_view> m_pageResources;   // what surviving pages name as /Resources
    std::unordered_map<std::string_view, int64_t> m_pageImageSides;   // OnePageImageSide, by the /Resources text
    std::vector<std::pair<int32_t, std::string_view>> m_lostFonts;   // number, resource name
    std::unordered_set<int32_t> m_lostFontNumbers;
    std::vector<LostResources> m_lostResources;
    std::map<std::string, int32_t> m_fontsByName;   // stand-ins made for names after "Tf"
    // The surviving fonts each resource name stands for in the surviving
    // resource dictionaries: a name that always means one font means it
    // in content whose dictionary is gone too.
    std::map<std::string, std::set<int32_t>, std::less<>> m_survivingFonts;
    std::string m_mediaBox;
    std::map<long, int> m_scanResolutions;   // dpi of the one page image a surviving page shows: pages
};

void Planner::ReadPages()
{
    std::unordered_map<int32_t, size_t> lostResourcesAt;
    const bool whole = ForEachCounted([&](int32_t number, std::string_view text) {
        const std::string_view head = pdf::TextBeforeStreamData(text);
        for (const int32_t named : pdf::ReferencedNumbers(head))
            if (named != number)
                m_referenced.Set(named, true);
        // A page's /Type value holds these bytes: most objects need no reading.
        if (head.find("/Page") == std::string_view::npos)
            return;
        const pdf::Dictionary dictionary = pdf::ReadObjectDictionary(head);
        if (ValueOf(dictionary, "/Type") != "/Page")
            return;
        const std::vector<int32_t> contents = pdf::ReferencedNumbers(ValueOf(dictionary, "/Contents"));
        m_pageContents.insert(contents.begin(), contents.end());
        if (const std::string_view box = ValueOf(dictionary, "/MediaBox"); box.starts_with('[')) {
            if (const auto known = m_mediaBoxes.find(box); known != m_mediaBoxes.end())
                ++known->second;
            else
                m_mediaBoxes.emplace(box, 1);
        }
        std::string_view resources = ValueOf(dictionary, "/Resources");
        if (resources.empty())
            resources = InheritedResources(pdf::ReferencedNumber(ValueOf(dictionary, "/Parent")));
        if (resources.empty()) {
            m_inheritedLost.insert(m_inheritedLost.end(), contents.begin(), contents.end());
            return;
        }
        // What follows reads only the resources' text and the objects it
        // names: pages that share the text (most do) share the reading.
        const bool firstWithThese = m_pageResources.insert(resources).second;
        const auto [side, sideAdded] = m_pageImageSides.try_emplace(resources, 0);
        std::optional<pdf::Dictionary> resolved;
        if (firstWithThese || sideAdded)
            resolved = Resolved(resources);
        if (sideAdded)
            side->second = OnePageImageSide(*resolved);
        NoteScanResolution(side->second, ValueOf(dictionary, "/MediaBox"));
        const int32_t resourcesNumber = pdf::ReferencedNumber(resources);
        const auto resourcesText = Text(resourcesNumber);
        if (resourcesNumber != 0 &&
            (!resourcesText || pdf::ReadObjectDictionary(*resourcesText).entries.empty())) {
            auto [at, added] = lostResourcesAt.try_emplace(resourcesNumber, m_lostResources.size());
            if (added)
                m_lostResources.push_back({resourcesNumber, {}});
            auto& all = m_lostResources[at->second].contents;
            all.insert(all.end(), contents.begin(), contents.end());
            return;
        }
        // Noting the same resources again would note nothing new.
        if (firstWithThese)
            NoteLostFonts(*resolved);
    });
    if (!whole)
        return;
    m_mediaBox = kLetter;
    int most = 0;
    for (const auto& [box, count] : m_mediaBoxes)
        if (count > most) {
            most = count;
            m_mediaBox = box;
        }
}

// The /Resources the nearest node from `parent` up hands down: the node as
// the output writes it, else as it survives; empty when a node on the way is
// gone or none holds one. Once per node a page names: a node lists every kid.
std::string_view Planner::InheritedResources(int32_t parent)
{
    const auto [known, added] = m_inheritedBelow.try_emplace(parent);
    if (!added)
        return known->second;
    std::unordered_set<int32_t> seen;
    for (int32_t node = parent; node != 0 && seen.insert(node).second;) {
        const auto written = m_nodes.find(node);
        const auto text = written != m_nodes.end() ? std::optional(written->second) : Text(node);
        if (!text)
            break;
        const pdf::Dictionary dictionary = pdf::ReadObjectDictionary(*text);
        if (const std::string_view resources = ValueOf(dictionary, "/Resources"); !resources.empty())
            return known->second = resources;
        node = pdf::ReferencedNumber(ValueOf(dictionary, "/Parent"));
    }
    return {};
}

void Planner::NoteLostFonts(const pdf::Dictionary& resources)
{
    for (const pdf::DictionaryEntry& entry : Resolved(ValueOf(resources, "/Font")).entries) {
        const int32_t font = pdf::ReferencedNumber(entry.value);
        if (font == 0 || m_lostFontNumbers.contains(font))
            continue;
        const auto text = Text(font);
        if (text && IsFontDictionary(pdf::ReadObjectDictionary(*text))) {
            m_survivingFonts[std::string(entry.key)].insert(font);
            continue;
        }
        m_lostFontNumbers.insert(font);
        m_lostFonts.emplace_back(font, entry.key);
    }
}

// A standard font under `number`, with what survives of the object that
// stood there (its encoding, /ToUnicode, widths) and of its name.
std::string Planner::StandInFontText(int32_t number, std::string_view resourceName) const
{
    pdf::Dictionary old;
    if (const auto text = Text(number))
        old = pdf::ReadObjectDictionary(*text);
    std::string_view name = ValueOf(old, "/BaseFont");
    if (name.empty())
        name = ValueOf(Resolved(ValueOf(old, "/FontDescriptor")), "/FontName");
    if (name.empty())
        name = resourceName;
    std::string text = std::to_string(number) + " 0 obj\n<</Type/Font/Subtype/Type1/BaseFont" +
                       std::string(StandardFamily(name));
    const std::string_view encoding = ValueOf(old, "/Encoding");
    const bool encodingSurvives = encoding.starts_with('/') || encoding.starts_with("<<") ||
                                  (pdf::ReferencedNumber(encoding) != 0 && Survives(encoding));
    text += "/Encoding" + std::string(encodingSurvives ? encoding : std::string_view("/WinAnsiEncoding"));
    if (const std::string_view toUnicode = ValueOf(old, "/ToUnicode"); Survives(toUnicode))
        text += "/ToUnicode " + std::string(toUnicode);
    const std::string_view first = ValueOf(old, "/FirstChar"), last = ValueOf(old, "/LastChar");
    const std::string_view widths = ValueOf(old, "/Widths");
    if (!first.empty() && !last.empty() && (widths.starts_with('[') || Survives(widths)))
        text += "/FirstChar " + std::string(first) + "/LastChar " + std::string(last) + "/Widths " +
                std::string(widths);
    return text + ">>\nendobj\n";
}

int32_t Planner::StandInFontFor(const std::string& resourceName)
{
    const auto [at, added] = m_fontsByName.try_emplace(resourceName, 0);
    if (added) {
        at->second = Fresh();
        m_plan.objects.push_back({at->second, StandInFontText(at->second, resourceName)});
        ++m_plan.fontsSubstituted;
    }
    return at->second;
}

// A resource dictionary for what the content uses: for every font it
// selects, the surviving font its name always stands for, else a stand-in;
// the XObjects it draws are gone with the dictionary.
std::string Planner::ResourcesFor(const pdf::ContentUse& use)
{
    std::string fonts;
    for (const std::string& name : use.fonts) {
        const auto surviving = m_survivingFonts.find(name);
        const int32_t font = surviving != m_survivingFonts.end() && surviving->second.size() == 1
                                 ? *surviving->second.begin()
                                 : StandInFontFor(name);
        fonts += name + " " + std::to_string(font) + " 0 R";
    }
    return "<<" + (fonts.empty() ? std::string() : "/Font<<" + fonts + ">>") + std::string(kProcSet) + ">>";
}

pdf::ContentUse Planner::UseOf(const std::vector<int32_t>& contents) const
{
    pdf::ContentUse use;
    for (const int32_t number : contents)
        if (const auto text = Text(number)) {
            const pdf::ContentUse part = pdf::ReadContentUse(pdf::DecodedStreamData(*text, kMaxDecodedContent));
            use.fonts.insert(part.fonts.begin(), part.fonts.end());
            use.xobjects.insert(part.xobjects.begin(), part.xobjects.end());
        }
    return use;
}

void Planner::AddPage(std::string_view mediaBox, const std::string& resources, int32_t contents)
{
    m_plan.pages.push_back(
        {std::string(mediaBox), "/Resources" + resources + "/Contents " + std::to_string(contents) + " 0 R"});
    ++m_plan.pagesFromOrphanedContent;
}

// A content stream whose page is gone. The resources every surviving page
// shares serve it when they hold each font and XObject it names (its page
// most likely named them too); else a stand-in dictionary does.
void Planner::AddOrphanedContent(int32_t number, std::string_view text, const pdf::Dictionary& head)
{
    static constexpr std::array kNotContent = {"/Type",     "/Subtype",     "/N",           "/Length1",
                                               "/Length2",  "/Length3",     "/FunctionType", "/ShadingType",
                                               "/PatternType", "/BBox",     "/Width",        "/DecodeParms"};
    for (const char* key : kNotContent)
        if (head.Find(key) != nullptr)
            return;
    const pdf::ContentUse use = pdf::ReadContentUse(pdf::DecodedStreamData(text, kMaxDecodedContent));
    if (!use.readsAsPageContent)
        return;
    if (m_pageResources.size() == 1) {
        const std::string_view shared = *m_pageResources.begin();
        const pdf::Dictionary resources = Resolved(shared);
        const pdf::Dictionary fonts = Resolved(ValueOf(resources, "/Font"));
        const pdf::Dictionary xobjects = Resolved(ValueOf(resources, "/XObject"));
        const bool holdsAll =
            !resources.entries.empty() &&
            std::all_of(use.fonts.begin(), use.fonts.end(), [&](const std::string& n) { return fonts.Find(n); }) &&
            std::all_of(use.xobjects.begin(), use.xobjects.end(),
                        [&](const std::string& n) { return xobjects.Find(n); });
        if (holdsAll) {
            AddPage(m_mediaBox, " " + std::string(shared), number);
            return;
        }
    }
    // Content that only drew XObjects would show nothing without them.
    if (use.marks)
        AddPage(m_mediaBox, ResourcesFor(use), number);
}

// The longer side, in pixels, of the one page-sized image a page's
// resources draw; 0 when they draw none or several.
int64_t Planner::OnePageImageSide(const pdf::Dictionary& resources) const
{
    int64_t pixels = 0;
    int images = 0;
    for (const pdf::DictionaryEntry& entry : Resolved(ValueOf(resources, "/XObject")).entries)
        if (const auto text = Text(pdf::ReferencedNumber(entry.value))) {
            const pdf::Dictionary head = pdf::ReadObjectDictionary(pdf::TextBeforeStreamData(*text));
            if (const int64_t side = ValueOf(head, "/Subtype") == "/Image" ? PageImageSide(head) : 0; side > 0) {
                pixels = side;
                ++images;
            }
        }
    return images == 1 ? pixels : 0;
}

// A surviving page that shows one page-sized image (`pixels` on its longer
// side), over its own box: the resolution its scanner used.
void Planner::NoteScanResolution(int64_t pixels, std::string_view mediaBox)
{
    if (pixels == 0)
        return;
    const double points = BoxLongerSide(mediaBox);
    const long dpi = points > 0 ? std::lround(static_cast<double>(pixels) * 72.0 / points) : 0;
    if (dpi >= kLowestScanDpi && dpi <= kHighestScanDpi)
        ++m_scanResolutions[dpi];
}

// The resolution most surviving scanned pages have, else a scanner's usual.
double Planner::ScanResolution() const
{
    long best = 0;
    int most = 0;
    for (const auto& [dpi, pages] : m_scanResolutions)
        if (pages > most) {
            most = pages;
            best = dpi;
        }
    return most > 0 ? static_cast<double>(best) : kScanDpi;
}

// A scanned page's image whose page is gone: a page that shows it whole,
// sized from its pixels at the resolution of the surviving scanned pages.
void Planner::AddPageImage(int32_t number, const pdf::Dictionary& head)
{
    if (PageImageSide(head) == 0)
        return;
    const int64_t width = pdf::LeadingNumber(ValueOf(head, "/Width"));
    const int64_t height = pdf::LeadingNumber(ValueOf(head, "/Height"));
    const double dpi = ScanResolution();
    const auto points = [dpi](int64_t pixels) { return std::to_string(std::lround(pixels * 72.0 / dpi)); };
    const std::string w = points(width), h = points(height);
    const int32_t contents = Fresh();
    const std::string data = "q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q\n";
    m_plan.objects.push_back({contents, std::to_string(contents) + " 0 obj\n<</Length " +
                                            std::to_string(data.size()) + ">>\nstream\n" + data +
                                            "endstream\nendobj\n"});
    AddPage("[0 0 " + w + " " + h + "]",
            "<</XObject<</Im0 " + std::to_string(number) + " 0 R>>/ProcSet[/PDF/ImageB/ImageC/ImageI]>>", contents);
}

void Planner::NoteGoneNumbers()
{
    std::unordered_set<int32_t> planned;
    for (const pdf::StandInObject& object : m_plan.objects)
        planned.insert(object.number);
    // Ascending, as the table walks.
    m_referenced.ForEach([&](int32_t number, bool) {
        if (pdf::IsObjectNumber(number) && !m_byNumber.Contains(number) && !planned.contains(number))
            m_plan.goneNumbers.push_back(number);
    });
}

pdf::StandInPlan Planner::Make()
{
    ReadPages();
    for (const auto& [number, name] : m_lostFonts) {
        m_plan.objects.push_back({number, StandInFontText(number, name)});
        ++m_plan.fontsSubstituted;
    }
    for (const LostResources& lost : m_lostResources) {
        if (!IsProcessRunning())
            return {};
        m_plan.objects.push_back(
            {lost.number, std::to_string(lost.number) + " 0 obj\n" + ResourcesFor(UseOf(lost.contents)) + "\nendobj\n"});
        ++m_plan.resourcesRebuilt;
    }
    // Only text needs them: a page that selects no font draws as it did.
    if (const pdf::ContentUse use = UseOf(m_inheritedLost); !use.fonts.empty()) {
        m_plan.inheritedResources = ResourcesFor(use);
        ++m_plan.resourcesRebuilt;
    }
    const bool whole = ForEachCounted([this](int32_t number, std::string_view text) {
        if (!IsStream(text) || m_referenced.Contains(number) || m_pageContents.contains(number))
            return;
        const pdf::Dictionary head = pdf::ReadObjectDictionary(pdf::TextBeforeStreamData(text));
        if (ValueOf(head, "/Subtype") == "/Image")
            AddPageImage(number, head);
        else
            AddOrphanedContent(number, text, head);
    });
    if (!whole)
        return {};
    NoteGoneNumbers();
    return std::move(m_plan);
}

}  // namespace

namespace pdf {

void StandIns::Note(std::string_view objectText)
{
    const auto base = reinterpret_cast<uintptr_t>(m_source.data());
    const auto at = reinterpret_cast<uintptr_t>(objectText.data());
    if (objectText.empty() || at < base || at - base > m_source.size() ||
        objectText.size() > m_source.size() - (at - base))
        return;
    Add(LeadingNumber(objectText), objectText);
}

void StandIns::NoteRewritten(std::string objectText)
{
    const int32_t number = LeadingNumber(objectText);
    if (number > 0)
        Add(number, m_rewritten.emplace_back(std::move(objectText)));
}

void StandIns::Add(int32_t number, std::string_view text)
{
    // No object is of 4 GiB: the sources are smaller.
    if (number > 0 && text.size() <= UINT32_MAX)
        m_objects.push_back({text.data(), static_cast<uint32_t>(text.size()), number});
}

void StandIns::NoteNode(std::string nodeText)
{
    const int32_t number = LeadingNumber(nodeText);
    if (number > 0)
        m_nodes.emplace_back(number, std::move(nodeText));
}

StandInPlan StandIns::Plan(int32_t firstFreeNumber) const
{
    return Planner(m_objects, m_nodes, firstFreeNumber).Make();
}

std::string StandInPageText(int32_t number, int32_t parent, std::string_view mediaBox, std::string_view entries)
{
    return std::to_string(number) + " 0 obj\n<</Type/Page/Parent " + std::to_string(parent) + " 0 R/MediaBox" +
           std::string(mediaBox) + std::string(entries) + ">>\nendobj\n";
}

}  // namespace pdf
