#pragma once
// What one repair found and did, kept as numbers while the engine works, so
// that a report never has to read them back out of messages.
#include <cstdint>
#include <optional>
#include <vector>

struct RepairFacts {
    int64_t pages = 0;                      // pages in the written file's page tree
    std::optional<int64_t> pagesDeclared;   // /Count of the source's own top node, when it could be read
    int64_t objects = 0;                    // objects the written file's table lists
    int64_t missingObjects = 0;             // numbers up to the highest found or named that have no object
    int64_t streamsMended = 0;              // streams whose length or data was mended
    bool encrypted = false;                 // the source's encryption was kept
    int64_t contentStreamsMended = 0;       // content streams written back as tolerant readers read them
    int64_t sourceObjects = 0;              // objects of the source the written file holds
    int64_t fontsSubstituted = 0;           // lost fonts written as stand-ins
    int64_t resourcesRebuilt = 0;           // lost resource dictionaries rebuilt from the content
    int64_t pagesFromOrphanedContent = 0;   // pages made for content streams and page images no page drew
    std::vector<int64_t> orphanedContentPages{};   // their places in the written file, from 1, when they can be told
    int64_t fontsNotRecovered = 0;          // composite fonts whose descendant or CMap is lost, /ToUnicode too
    bool objectStreams = false;             // the source names /ObjStm (what its encryption may hide)
};
