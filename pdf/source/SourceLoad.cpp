#include "pdf/source/SourceLoad.h"

#include "pdf/source/SideBySide.h"
#include "pdf/streams/ObjectStreams.h"
#include "pdf/syntax/ByteSearch.h"
#include "pdf/syntax/SplitHeaders.h"

#include <optional>
#include <utility>

namespace pdf {

LoadedSource ReadLoadedSource(SourceBytes& bytes)
{
    const std::string_view source = bytes.view();
    JoinSplitObjectHeaders(source, [&bytes](size_t at, size_t length) { return bytes.PatchAt(at, length); });
    LoadedSource loaded;
    std::optional<FileBuffer> expanded;
    RunSideBySide(source.size(), {[&] {
                                      loaded.objectStreams = FindBytes(source, "/ObjStm") != std::string_view::npos;
                                      loaded.facts = ReadSourceFacts(source);
                                  },
                                  [&] {
                                      loaded.table = ReadSurvivingTables(source);
                                      expanded = ExpandObjectStreams(source);
                                  }});
    // Objects packed in object streams become plain objects the scan can
    // see; the table's offsets then no longer name the objects after them.
    if (expanded) {
        KeepEntriesBeforeChanges(loaded.table, source, expanded->view());
        bytes.Replace(std::move(*expanded));
    }
    return loaded;
}

}  // namespace pdf
