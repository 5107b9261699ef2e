#pragma once
// Runs the Standard engine on bytes written to a file of their own.
#include "engine_standard/CVarkelAdvanceModeRecCls.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"

#include <cstdint>
#include <map>
#include <string>

namespace enginetest {

// A scanned engine whose source stays on disk for the writes that follow.
struct ScannedEngine {
    explicit ScannedEngine(const std::string& bytes);
    // The write's output bytes; empty when the write returned false.
    std::string Repaired();
    std::string Fallback();

    fixture::TempDir dir;
    std::filesystem::path source;
    CVarkelAdvanceModeRecCls engine;
    bool scanned = false;
    int writes = 0;
};

// The repaired file of `bytes`, from a fresh engine.
std::string RepairedBytes(const std::string& bytes);

// "n 0 obj", the dictionary on a line of its own, "endobj", each line ending in LF.
std::string Obj(int number, const std::string& dictionary);

// The in-use entries of the table that startxref names (number -> offset);
// empty when the table cannot be read.
std::map<int, uint64_t> InUseEntries(const std::string& pdf);

}  // namespace enginetest
