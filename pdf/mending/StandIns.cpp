#include "pdf/mending/StandIns.h"

#include "pdf/syntax/ByteText.h"
#include "pdf/syntax/NumberTable.h"
#include "pdf/syntax/ObjectNumberRange.h"
#include "pdf/mending/ContentNames.h"
#include "pdf/mending/PageImages.h"
#include "pdf/syntax/PdfDictionary.h"
#include "pdf/syntax/References.h"
#include "pdf/streams/StreamBodies.h"
#include "runstate/RecoveryJob.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <tuple>
#include <unordered_set>

namespace {

// No content stream is read past this for its names.
constexpr uint64_t kMaxDecodedContent = uint64_t{64} << 20;
constexpr std::string_view kLetter = "[0 0 612 792]";
constexpr std::string_view kProcSet = "/ProcSet[/PDF/Text/ImageB/ImageC/ImageI]";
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

// True when every glyph of a "[w w ...]" array that has a width has the
// same one: a fixed-pitch font.
bool EvenWidths(std::string_view array)
{
    const size_t open = array.find('[');
    const size_t close = open == std::string_view::npos ? open : array.find(']', open);
    if (close == std::string_view::npos)
        return false;
    const std::string numbers(array.substr(open + 1, std::min<size_t>(close - open - 1, 64 << 10)));
    double first = 0;
    int count = 0;
    for (const char* at = numbers.c_str();;) {
        char* end = nullptr;
        const double width = std::strtod(at, &end);
        if (end == at)
            return count > 1 && *at == '\0';
        at = end;
        if (width == 0)
            continue;
        if (count++ == 0)
            first = width;
        else if (width != first)
            return false;
    }
}

// The width and height of an image that is no mask, in pixels; nothing for
// any other object.
std::optional<std::pair<int64_t, int64_t>> ImageSize(const pdf::Dictionary& head)
{
    const int64_t width = pdf::LeadingNumber(ValueOf(head, "/Width"));
    const int64_t height = pdf::LeadingNumber(ValueOf(head, "/Height"));
    if (ValueOf(head, "/Subtype") != "/Image" || width <= 0 || height <= 0 || head.Find("/ImageMask"))
        return std::nullopt;
    return std::pair(width, height);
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
            int32_t firstFree, const pdf::StandIns::Reading& reading)
        : m_noted(noted), m_reading(reading), m_next(firstFree)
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
        // The reader is told of every 64th text, not of each: it gives the
        // source's pages back a few megabytes at a time.
        for (auto noted = m_noted.begin(); noted != m_noted.end();) {
            if (m_reading)
                m_reading(noted->Text());
            const auto stop = std::next(noted, std::min<std::ptrdiff_t>(kTellEvery, m_noted.end() - noted));
            for (; noted != stop; ++noted) {
                if (!IsProcessRunning())
                    return false;
                if (Counts(*noted))
                    visit(noted->number, noted->Text());
            }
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
    void NoteNamedObjects(const pdf::Dictionary& resources);
    void NoteCompositeFonts();
    bool CompositeFontDraws(const pdf::Dictionary& font) const;
    bool WholeStream(std::string_view value) const;
    std::string StandInFontText(int32_t number, std::string_view resourceName) const;
    int32_t StandInFontFor(const std::string& resourceName);
    std::string ResourcesFor(const pdf::ContentUse& use);
    using ByName = std::map<std::string, std::set<int32_t>, std::less<>>;
    // The one surviving object a resource name stands for; 0 when none or several.
    static int32_t OnlyOne(const ByName& byName, const std::string& name)
    {
        const auto found = byName.find(name);
        return found != byName.end() && found->second.size() == 1 ? *found->second.begin() : 0;
    }
    void AddPage(std::string_view mediaBox, const std::string& resources, int32_t contents);
    void AddOrphanedContent(int32_t number, std::string_view text, const pdf::Dictionary& head);
    void AddScannedPages(const std::vector<pdf::ScannedPage>& pages);
    int64_t OnePageImageSide(const pdf::Dictionary& resources);
    void NoteScanResolution(int64_t pixels, std::string_view mediaBox);
    double ScanResolution() const;
    pdf::ContentUse UseOf(const std::vector<int32_t>& contents) const;
    void NoteGoneNumbers();
    int32_t Fresh() { return m_plan.highestNumber = m_next++; }

    static constexpr uint32_t kNone = UINT32_MAX;
    static constexpr std::ptrdiff_t kTellEvery = 64;

    const std::deque<pdf::StandIns::Noted>& m_noted;
    const pdf::StandIns::Reading& m_reading;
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
    std::unordered_set<int32_t> m_fontsChecked;
    std::vector<int32_t> m_compositeFonts;   // surviving Type0 fonts that surviving resources name
    std::vector<std::pair<std::string_view, int32_t>> m_descendantFonts;   // surviving CIDFonts: /BaseFont, number
    std::unordered_set<int32_t> m_descendantsRelinked;   // lost /DescendantFonts arrays written anew
    std::vector<LostResources> m_lostResources;
    std::map<std::string, int32_t> m_fontsByName;   // stand-ins made for names after "Tf"
    // The surviving fonts each resource name stands for in the surviving
    // resource dictionaries: a name that always means one font means it
    // in content whose dictionary is gone too.
    ByName m_survivingFonts;
    ByName m_survivingXObjects;   // the same for XObjects
    std::string m_mediaBox;
    std::map<long, int> m_scanResolutions;   // dpi of the one page image a surviving page shows: pages
    pdf::ScannedPages m_scannedPages;
};

void Planner::ReadPages()
{
    std::unordered_map<int32_t, size_t> lostResourcesAt;
    const bool whole = ForEachCounted([&](int32_t number, std::string_view text) {
        const std::string_view head = pdf::TextBeforeStreamData(text);
        for (const int32_t named : pdf::ReferencedNumbers(head))
            if (named != number)
                m_referenced.Set(named, true);
        // Only pages, descendant fonts and what carries resources are read
        // as dictionaries: most objects hold none of these bytes.
        if (!pdf::ContainsAnySlashed(head, {"/Page", "/CIDFontType", "/Resources", "/DR"}))
            return;
        const pdf::Dictionary dictionary = pdf::ReadObjectDictionary(head);
        if (const std::string_view subtype = ValueOf(dictionary, "/Subtype");
            subtype == "/CIDFontType0" || subtype == "/CIDFontType2")
            m_descendantFonts.emplace_back(ValueOf(dictionary, "/BaseFont"), number);
        if (ValueOf(dictionary, "/Type") != "/Page") {
            // Forms, appearances, glyph procedures and a form's defaults
            // name fonts too.
            for (const std::string_view key : {"/Resources", "/DR"})
                if (const std::string_view resources = ValueOf(dictionary, key); !resources.empty())
                    NoteNamedObjects(Resolved(resources));
            return;
        }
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
            NoteNamedObjects(*resolved);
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

// A surviving composite font whose /DescendantFonts array object is gone
// gets the array back when one surviving descendant that nothing names
// carries its name (the subset tag makes it that font's own); then each
// that still cannot show its text is counted.
void Planner::NoteCompositeFonts()
{
    // How many descendants that nothing names carry each name, and the last.
    std::unordered_map<std::string_view, std::pair<int, int32_t>> unnamed;
    for (const auto& [name, number] : m_descendantFonts)
        if (!m_referenced.Contains(number)) {
            auto& [count, last] = unnamed[name];
            ++count;
            last = number;
        }
    for (const int32_t number : m_compositeFonts) {
        if (!IsProcessRunning())
            return;
        const pdf::Dictionary font = pdf::ReadObjectDictionary(*Text(number));
        const int32_t array = pdf::ReferencedNumber(ValueOf(font, "/DescendantFonts"));
        const std::string_view name = ValueOf(font, "/BaseFont");
        if (array != 0 && !Text(array) && !name.empty() && !m_descendantsRelinked.contains(array) &&
            !m_lostFontNumbers.contains(array)) {
            // The font's own name, else that name without its CMap's ("-Identity-H").
            const auto named = [&unnamed](std::string_view key) {
                const auto at = unnamed.find(key);
                return at == unnamed.end() ? std::pair(0, int32_t{0}) : at->second;
            };
            auto [found, only] = named(name);
            const std::string_view encoding = ValueOf(font, "/Encoding");
            if (found == 0 && encoding.starts_with('/')) {
                const std::string cmap = "-" + std::string(encoding.substr(1));
                if (name.ends_with(cmap))
                    std::tie(found, only) = named(name.substr(0, name.size() - cmap.size()));
            }
            if (found == 1) {
                m_plan.objects.push_back({array, std::to_string(array) + " 0 obj\n[" + std::to_string(only) +
                                                     " 0 R]\nendobj\n"});
                m_descendantsRelinked.insert(array);
            }
        }
        if (!CompositeFontDraws(font))
            ++m_plan.fontsNotRecovered;
    }
}

// A composite font readers can still show: its descendant and encoding
// CMap survive, or its /ToUnicode does (readers then draw it with a font of
// their own and take its text from there). Any other font: true.
bool Planner::CompositeFontDraws(const pdf::Dictionary& font) const
{
    if (ValueOf(font, "/Subtype") != "/Type0" || WholeStream(ValueOf(font, "/ToUnicode")))
        return true;
    const std::string_view encoding = ValueOf(font, "/Encoding");
    const bool encodingSurvives = encoding.starts_with('/') || WholeStream(encoding);
    std::string_view descendants = ValueOf(font, "/DescendantFonts");
    if (m_descendantsRelinked.contains(pdf::ReferencedNumber(descendants)))
        return encodingSurvives;
    if (const auto text = Text(pdf::ReferencedNumber(descendants)))
        descendants = *text;
    const std::vector<int32_t> numbers = pdf::ReferencedNumbers(descendants);
    const auto descendant = numbers.empty() ? std::nullopt : Text(numbers.front());
    const bool descendantSurvives = descendants.find("<<") != std::string_view::npos ||
                                    (descendant && IsFontDictionary(pdf::ReadObjectDictionary(*descendant)));
    return encodingSurvives && descendantSurvives;
}

// A stream object the value names that survives whole: one the file's end
// cut is written as null.
bool Planner::WholeStream(std::string_view value) const
{
    const auto text = Text(pdf::ReferencedNumber(value));
    if (!text)
        return false;
    const size_t data = pdf::TextBeforeStreamData(*text).size();
    return data != text->size() && text->find("endstream", data) != std::string_view::npos;
}

// What a surviving resource dictionary names: the fonts that are gone, and
// the fonts and XObjects that survive, by name.
void Planner::NoteNamedObjects(const pdf::Dictionary& resources)
{
    for (const pdf::DictionaryEntry& entry : Resolved(ValueOf(resources, "/XObject")).entries)
        if (const int32_t xobject = pdf::ReferencedNumber(entry.value); xobject != 0 && Text(xobject))
            m_survivingXObjects[std::string(entry.key)].insert(xobject);
    for (const pdf::DictionaryEntry& entry : Resolved(ValueOf(resources, "/Font")).entries) {
        const int32_t font = pdf::ReferencedNumber(entry.value);
        if (font == 0 || m_lostFontNumbers.contains(font))
            continue;
        const auto text = Text(font);
        if (const pdf::Dictionary dictionary = text ? pdf::ReadObjectDictionary(*text) : pdf::Dictionary{};
            IsFontDictionary(dictionary)) {
            m_survivingFonts[std::string(entry.key)].insert(font);
            if (m_fontsChecked.insert(font).second && ValueOf(dictionary, "/Subtype") == "/Type0")
                m_compositeFonts.push_back(font);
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
    std::string_view widths = ValueOf(old, "/Widths");
    std::string_view family = StandardFamily(name);
    if (const auto array = Text(pdf::ReferencedNumber(widths)); family == "/Helvetica")
        family = EvenWidths(array ? *array : widths) ? "/Courier" : family;
    std::string text = std::to_string(number) + " 0 obj\n<</Type/Font/Subtype/Type1/BaseFont" + std::string(family);
    const std::string_view encoding = ValueOf(old, "/Encoding");
    const bool encodingSurvives = encoding.starts_with('/') || encoding.starts_with("<<") ||
                                  (pdf::ReferencedNumber(encoding) != 0 && Survives(encoding));
    text += "/Encoding" + std::string(encodingSurvives ? encoding : std::string_view("/WinAnsiEncoding"));
    if (const std::string_view toUnicode = ValueOf(old, "/ToUnicode"); Survives(toUnicode))
        text += "/ToUnicode " + std::string(toUnicode);
    const std::string_view first = ValueOf(old, "/FirstChar"), last = ValueOf(old, "/LastChar");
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
// of the XObjects it draws, those whose names always stand for one that
// survives (the rest are gone with the dictionary).
std::string Planner::ResourcesFor(const pdf::ContentUse& use)
{
    std::string fonts;
    for (const std::string& name : use.fonts) {
        const int32_t surviving = OnlyOne(m_survivingFonts, name);
        fonts += name + " " + std::to_string(surviving != 0 ? surviving : StandInFontFor(name)) + " 0 R";
    }
    std::string xobjects;
    for (const std::string& name : use.xobjects)
        if (const int32_t surviving = OnlyOne(m_survivingXObjects, name); surviving != 0)
            xobjects += name + " " + std::to_string(surviving) + " 0 R";
    return "<<" + (fonts.empty() ? std::string() : "/Font<<" + fonts + ">>") +
           (xobjects.empty() ? std::string() : "/XObject<<" + xobjects + ">>") + std::string(kProcSet) + ">>";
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
    // Content that only drew XObjects shows nothing without them.
    if (use.marks || std::any_of(use.xobjects.begin(), use.xobjects.end(),
                                 [&](const std::string& n) { return OnlyOne(m_survivingXObjects, n) != 0; }))
        AddPage(m_mediaBox, ResourcesFor(use), number);
}

// The longer side, in pixels, of the one page-sized image a page's
// resources draw, or of strips of one width that stack to one; 0 when they
// draw none or several.
int64_t Planner::OnePageImageSide(const pdf::Dictionary& resources)
{
    int64_t pixels = 0;
    int images = 0;
    std::vector<std::pair<int64_t, int64_t>> sizes;
    for (const pdf::DictionaryEntry& entry : Resolved(ValueOf(resources, "/XObject")).entries)
        if (const auto text = Text(pdf::ReferencedNumber(entry.value))) {
            const auto size = ImageSize(pdf::ReadObjectDictionary(pdf::TextBeforeStreamData(*text)));
            if (!size)
                continue;
            sizes.push_back(*size);
            if (const int64_t side = pdf::PageImageSide(size->first, size->second); side > 0) {
                pixels = side;
                ++images;
            }
        }
    int64_t stacked = 0;
    for (const auto& [width, height] : sizes)
        stacked = width == sizes.front().first && stacked >= 0 ? stacked + height : -1;
    if (images == 0 && sizes.size() > 1 && stacked > 0 && pdf::PageImageSide(sizes.front().first, stacked) > 0) {
        m_scannedPages.NotePageHeight(sizes.front().first, stacked);
        return pdf::PageImageSide(sizes.front().first, stacked);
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

// A scanned page whose page object is gone: a page that shows it whole,
// sized from its pixels at the resolution of the surviving scanned pages.
void Planner::AddScannedPages(const std::vector<pdf::ScannedPage>& pages)
{
    for (const pdf::ScannedPage& page : pages) {
        const pdf::ScannedPageText text = pdf::ScannedPageTextOf(page, ScanResolution());
        const int32_t contents = Fresh();
        m_plan.objects.push_back({contents, std::to_string(contents) + " 0 obj\n<</Length " +
                                                std::to_string(text.content.size()) + ">>\nstream\n" +
                                                text.content + "endstream\nendobj\n"});
        AddPage(text.mediaBox, text.resources, contents);
    }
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
    NoteCompositeFonts();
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
        if (ValueOf(head, "/Subtype") != "/Image")
            AddOrphanedContent(number, text, head);
        else if (const auto size = ImageSize(head))
            AddScannedPages(m_scannedPages.Add(number, size->first, size->second));
    });
    if (!whole)
        return {};
    AddScannedPages(m_scannedPages.Finish());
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

StandInPlan StandIns::Plan(int32_t firstFreeNumber, const Reading& reading) const
{
    return Planner(m_objects, m_nodes, firstFreeNumber, reading).Make();
}

std::string StandInPageText(int32_t number, int32_t parent, std::string_view mediaBox, std::string_view entries)
{
    return std::to_string(number) + " 0 obj\n<</Type/Page/Parent " + std::to_string(parent) + " 0 R/MediaBox" +
           std::string(mediaBox) + std::string(entries) + ">>\nendobj\n";
}

}  // namespace pdf
