// The one-pass keyword places give what a search for each keyword finds,
// also where the text was rewritten after the pass and where a keyword
// stands too often to keep.
#include "pdf/syntax/SourceKeywords.h"
#include "tests/fixtures/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<size_t> Searched(std::string_view text, std::string_view keyword)
{
    std::vector<size_t> places;
    for (size_t at = text.find(keyword); at != std::string_view::npos; at = text.find(keyword, at + 1))
        places.push_back(at);
    return places;
}

std::vector<size_t> Forward(const pdf::KeywordPlaces& places)
{
    std::vector<size_t> found;
    for (size_t at = places.First(); at != std::string_view::npos; at = places.First(at + 1))
        found.push_back(at);
    return found;
}

std::vector<size_t> Backward(const pdf::KeywordPlaces& places)
{
    std::vector<size_t> found;
    for (size_t at = places.Last(); at != std::string_view::npos;
         at = at == 0 ? std::string_view::npos : places.Last(at - 1))
        found.insert(found.begin(), at);
    return found;
}

// Bytes drawn from the keywords' own letters, so that near misses and
// keywords meeting at every offset of a vector's width come up.
std::string Mixed(size_t size, uint32_t seed)
{
    constexpr std::string_view kLetters = "obj/xrefObjStmXRefEncryptStandardCendstream \n0";
    std::string text(size, ' ');
    for (char& c : text) {
        seed = seed * 1664525u + 1013904223u;
        c = kLetters[(seed >> 16) % kLetters.size()];
    }
    const auto& keywords = pdf::SourceKeywords::kKeywords;
    for (size_t at = 0; at + 9 < size; at += 97 + (at % 13))
        text.replace(at, 9, std::string(keywords[(at / 97) % keywords.size()]) + "        ", 0, 9);
    return text;
}

void ExpectAllFound(const pdf::SourceKeywords& keywords, std::string_view text, const std::string& name)
{
    for (const std::string_view keyword : pdf::SourceKeywords::kKeywords) {
        const pdf::KeywordPlaces places = keywords.Places(text, keyword);
        EXPECT_EQ(Forward(places), Searched(text, keyword)) << name << " " << keyword;
        EXPECT_EQ(Backward(places), Searched(text, keyword)) << name << " " << keyword;
    }
}

}  // namespace

TEST(SourceKeywords, FindWhatEachSearchFinds)
{
    struct Case {
        std::string name;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"empty", ""},
        {"shorter than a vector", "1 0 obj"},
        {"keyword at the very end", std::string(40, '.') + "xref"},
        {"keywords across vector edges", std::string(14, '.') + "/XRef" + std::string(11, '.') + "obj" + "/Encrypt"},
        {"near misses", "ob j o bj xre f /Obj /XRe /Encryp /Standar xrefobj/ObjStm"},
        {"mixed", Mixed(5000, 7)},
        {"across the poll stretches", Mixed((size_t{1} << 20) + 4099, 11)},
        // Far more "obj" than are kept: that keyword is searched as asked.
        {"keyword too often to keep", [] {
             std::string text;
             for (int i = 0; i < 6000; ++i)
                 text += "objx";
             return text + "/Standard";
         }()},
    };
    {
        const fixture::RunningScope running(1);
        for (const Case& c : cases)
            ExpectAllFound(pdf::SourceKeywords(c.text), c.text, c.name);
    }
    // A stopped pass keeps nothing: each keyword is then searched as asked.
    ExpectAllFound(pdf::SourceKeywords(cases[5].text), cases[5].text, "stopped");
}

// Two passes side by side, joined, find what one finds, wherever the text
// is cut between them (inside a keyword, too).
TEST(SourceKeywords, HalvesJoinedFindWhatOnePassFinds)
{
    const fixture::RunningScope running(1);
    const std::string text = Mixed(4000, 5);
    for (size_t cut = 0; cut <= 40; ++cut) {
        for (const size_t at : {cut, text.size() / 2 + cut, text.size() - cut}) {
            pdf::SourceKeywords first(text, 0, at);
            first.Append(pdf::SourceKeywords(text, at, text.size()));
            ExpectAllFound(first, text, "cut at " + std::to_string(at));
        }
    }
}

TEST(SourceKeywords, FindTheKeywordsARewriteMadeOrUndid)
{
    struct Rewrite {
        size_t at;
        std::string bytes;
    };
    struct Case {
        std::string name;
        std::vector<Rewrite> rewrites;   // by ascending offset
    };
    const fixture::RunningScope running(1);
    const std::string original = Mixed(3000, 3);
    const std::vector<Case> cases = {
        {"a keyword made", {{100, "xref"}}},
        {"a keyword made across a patch's start", {{201, "ef/ObjStm"}}},
        {"keywords undone", {{97, "......."}, {300, "--------------"}}},
        {"at both ends of the text", {{0, "obj"}, {2990, "/Standard/"}}},
        {"patches closer than a keyword's length", {{500, "/Enc"}, {505, "ypt"}, {509, "obj"}}},
        {"patches that touch", {{700, "/X"}, {702, "Ref"}}},
        {"a patch inside another", {{800, "/Standard"}, {802, "ta"}, {1000, "xref"}, {1000, "x"}}},
    };
    for (const Case& c : cases) {
        std::string text = original;
        pdf::SourceKeywords keywords(text);
        std::vector<std::pair<size_t, size_t>> patches;
        for (const Rewrite& rewrite : c.rewrites) {
            text.replace(rewrite.at, rewrite.bytes.size(), rewrite.bytes);
            patches.emplace_back(rewrite.at, rewrite.at + rewrite.bytes.size());
        }
        keywords.Patched(text, patches);
        ExpectAllFound(keywords, text, c.name);
    }
}
