#include "pdf/source/SourceLoad.h"

#include "pdf/source/SideBySide.h"
#include "pdf/streams/ObjectStreams.h"
#include "pdf/syntax/SourceKeywords.h"
#include "pdf/syntax/SplitHeaders.h"

#include <optional>
#include <utility>

namespace pdf {
namespace {

SourceKeywords FoundKeywords(SourceBytes& bytes)
{
    const std::string_view source = bytes.view();
    // The pages go back behind the pass: what reads them later maps them again.
    const auto release = [&bytes](size_t begin, size_t end) { bytes.ReleasePages(begin, end); };
    const size_t half = source.size() / 2;
    std::optional<SourceKeywords> first;
    std::optional<SourceKeywords> second;
    RunSideBySide(source.size(), {[&] { first.emplace(source, 0, half, release); },
                                  [&] { second.emplace(source, half, source.size(), release); }});
    first->Append(std::move(*second));
    return std::move(*first);
}

}  // namespace

LoadedSource ReadLoadedSource(SourceBytes& bytes)
{
    const std::string_view source = bytes.view();
    // One pass finds what every step below (and content mending, later)
    // would have searched the whole source for, in two halves side by side;
    // the join's rewrites are searched again where they fall.
    bytes.KeepKeywords(FoundKeywords(bytes));
    JoinSplitObjectHeaders(
        source, [&bytes](size_t at, size_t length) { return bytes.PatchAt(at, length); }, bytes.Keywords());
    const SourceKeywords* const keywords = bytes.Keywords();
    LoadedSource loaded;
    std::optional<FileBuffer> expanded;
    RunSideBySide(source.size(), {[&] {
                                      loaded.objectStreams =
                                          PlacesOf(keywords, source, "/ObjStm").First() != std::string_view::npos;
                                      loaded.facts = ReadSourceFacts(source, keywords);
                                  },
                                  [&] {
                                      loaded.table = ReadSurvivingTables(source, keywords);
                                      expanded =
                                          ExpandObjectStreams(source, TheRecoveryJob().m_strPassword, keywords);
                                  }});
    // Objects packed in object streams become plain objects the scan can
    // see; the table's offsets then no longer name the objects after them.
    if (expanded) {
        KeepEntriesBeforeChanges(loaded.table, source, expanded->view());
        bytes.Replace(std::move(*expanded));
    }
    loaded.facts.keywords = [&bytes] { return bytes.Keywords(); };
    return loaded;
}

}  // namespace pdf
