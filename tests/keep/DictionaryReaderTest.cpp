// The dictionary reader both engines copy entries with: whole values or none.
#include "pdf/syntax/PdfDictionary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One source text with the entries it must give, in order. Where complete is false, entries still
// lists what was read whole before the stop, and is empty if nothing was.
struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> entries;   // "key=value" of every entry read
    bool complete;
};

// Joins key and value with "=", so a single comparison of two vectors checks keys, values, order
// and count at once.
std::vector<std::string> Read(const std::string& text, bool& complete)
{
    const pdf::Dictionary dictionary = pdf::ReadObjectDictionary(text);
    complete = dictionary.complete;
    std::vector<std::string> out;
    for (const auto& entry : dictionary.entries)
        out.push_back(std::string(entry.key) + "=" + std::string(entry.value));
    return out;
}

}  // namespace

TEST(DictionaryReader, TrickyValues)
{
    // Values are expected byte for byte as written, with their inner spaces, line breaks and
    // comments. In the failing rows reading ends at the first bad entry: with /A 1 /B }{ /C 2 the
    // well-formed /C 2 is not returned either. A number at the very end of the text is dropped,
    // since /Rotate 9 may be the start of 90, and so is 5 0, which may lack its R. The 40 brackets
    // are balanced, so that row fails by depth alone.
    const Case cases[] = {
        {"plain", "2 0 obj\n<< /Type /Pages /Count 3 /Kids [4 0 R 5 0 R] >>\nendobj",
         {"/Type=/Pages", "/Count=3", "/Kids=[4 0 R 5 0 R]"}, true},
        {"compact", "2 0 obj<</Type/Pages/Parent 1 0 R/Rotate -90/UserUnit 1.5>>endobj",
         {"/Type=/Pages", "/Parent=1 0 R", "/Rotate=-90", "/UserUnit=1.5"}, true},
        {"nested dictionaries", "1 0 obj <</Resources<</Font<</F1 5 0 R>>/XObject<</Im0 6 0 R>>>>/A true>>",
         {"/Resources=<</Font<</F1 5 0 R>>/XObject<</Im0 6 0 R>>>>", "/A=true"}, true},
        {"strings with parentheses and escapes",
         "1 0 obj << /T (a (nested) \\) \\\\ b) /U (\\(x) /V null >>",
         {"/T=(a (nested) \\) \\\\ b)", "/U=(\\(x)", "/V=null"}, true},
        {"hex strings", "1 0 obj << /ID [<0A1b2C> < 3d 4E >] /H <> >>",
         {"/ID=[<0A1b2C> < 3d 4E >]", "/H=<>"}, true},
        {"references across lines", "1 0 obj\r<< /Outlines 7\r0\rR /Names 8 0 R >>",
         {"/Outlines=7\r0\rR", "/Names=8 0 R"}, true},
        {"comment inside a value", "1 0 obj << /MediaBox [0 0 % width next\n612 792] >>",
         {"/MediaBox=[0 0 % width next\n612 792]"}, true},
        {"truncated array", "1 0 obj << /Rotate 90 /MediaBox [0 0 612", {"/Rotate=90"}, false},
        {"truncated nested dictionary", "1 0 obj << /MediaBox [0 0 1 1] /Resources << /Font << /F1 5 0 R >>",
         {"/MediaBox=[0 0 1 1]"}, false},
        {"truncated reference", "1 0 obj << /A 1 /Resources 5 0", {"/A=1"}, false},
        {"number cut at the end", "1 0 obj << /A /B /Rotate 9", {"/A=/B"}, false},
        {"unclosed string", "1 0 obj << /A 1 /T (open ( still) /B 2 >>", {"/A=1"}, false},
        {"bad hex string", "1 0 obj << /A 1 /H <12G4> /B 2 >>", {"/A=1"}, false},
        {"garbage value", "1 0 obj << /A 1 /B }{ /C 2 >>", {"/A=1"}, false},
        {"unknown word", "1 0 obj << /A 1 /B nullx >>", {"/A=1"}, false},
        {"value followed by garbage", "1 0 obj << /A 1 /B 2 xyz >>", {"/A=1"}, false},
        {"stray closing", "1 0 obj << /A ] >>", {}, false},
        {"no dictionary", "1 0 obj\n[1 2 3]\nendobj", {}, false},
        {"deep nesting refused", "1 0 obj << /A 1 /B " + std::string(40, '[') + std::string(40, ']') + " >>",
         {"/A=1"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool complete = false;
        EXPECT_EQ(Read(c.text, complete), c.entries);
        EXPECT_EQ(complete, c.complete);
    }
}

TEST(DictionaryReader, StringsAndReferencesAreNamed)
{
    const pdf::Dictionary d =
        pdf::ReadObjectDictionary("1 0 obj << /R 12 0 R /S [1 <AB>] /T << /U (x) >> /N 12 >>");
    // The lookups by index below need four entries, so a wrong count has to end the test here.
    ASSERT_EQ(d.entries.size(), 4u);
    EXPECT_FALSE(d.entries[0].holdsString);
    // Nested strings count as well: here the hex string <AB> inside an array, in the next entry
    // (x) inside a dictionary.
    EXPECT_TRUE(d.entries[1].holdsString);
    EXPECT_TRUE(d.entries[2].holdsString);
    EXPECT_FALSE(d.entries[3].holdsString);
    EXPECT_EQ(pdf::ReferencedNumber(d.entries[0].value), 12);
    // A plain 12 is no reference and gives 0, although 12 0 R above gives 12.
    EXPECT_EQ(pdf::ReferencedNumber(d.entries[3].value), 0);
}

// The narrow forms stay with each rule; only a wider gap is accepted here.
TEST(DictionaryReader, WideTypeEntry)
{
    struct Case {
        const char* text;
        const char* name;
        bool wide;
    };
    // A lone line break counts as wide, a lone space or tab does not. The name has to end where
    // the match ends: /Page does not match /Pages or /PageLabel, but it does match in /Page>>,
    // because > ends a name.
    const Case cases[] = {
        {"<< /Type     /Page >>", "/Page", true},
        {"<< /Type\r\n/Page >>", "/Page", true},
        {"<< /Type\n/Catalog >>", "/Catalog", true},
        {"<< /Type % kind\n/Page >>", "/Page", true},
        {"<< /Type \t/Pages >>", "/Pages", true},
        {"<< /Type  /Page>>", "/Page", true},
        {"<< /Type /Page >>", "/Page", false},
        {"<< /Type\t/Page >>", "/Page", false},
        {"<< /Type/Page >>", "/Page", false},
        {"<< /Type    /Pages >>", "/Page", false},
        {"<< /Type    /PageLabel >>", "/Page", false},
        {"<< /Type % comment to the end", "/Page", false},
        {"<< /Subtype /Image /Type   /XObject >>", "/Page", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pdf::HasWideTypeEntry(c.text, c.name), c.wide) << c.text;
}
