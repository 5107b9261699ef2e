#pragma once
// What both engines do with a mapped source before they look for objects:
// split headers joined in place (as patches), then, side by side, what the
// whole source shows (whether it names object streams, its transfer and
// encryption facts) and the cross-reference entries that survive, with the
// object streams expanded; the bytes then are the expanded ones.
#include "pdf/mending/DefinitionChoice.h"
#include "pdf/source/SourceBytes.h"
#include "pdf/streams/StreamMending.h"

namespace pdf {

struct LoadedSource {
    bool objectStreams = false;   // the source names /ObjStm
    SourceFacts facts;
    SurvivingTable table;         // entries up to the first byte the expansion changed
};

LoadedSource ReadLoadedSource(SourceBytes& bytes);

}  // namespace pdf
