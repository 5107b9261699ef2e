/*
 * Scans PDF bytes with the Standard engine from a temporary file and reads back what it writes. A
 * ScannedEngine stores the source and scans it on construction; each later write goes to a new
 * file name, with a running scope held for that call. The remaining helpers build object text and
 * read the table of a written file.
 */
#include "tests/engine_standard/EngineTestSupport.h"

#include "runstate/RecoveryJob.h"

namespace enginetest {

ScannedEngine::ScannedEngine(const std::string& bytes) : source(dir / "source.pdf")
{
    fixture::WriteFile(source, bytes);
    fixture::RunningScope running;
    scanned = engine.ScanPdfObjects(source);
}

std::string ScannedEngine::Repaired()
{
    const auto output = dir / ("repaired" + std::to_string(++writes) + ".pdf");
    fixture::RunningScope running;
    return engine.WriteRepairedPdf(output, source) ? fixture::ReadFile(output) : std::string();
}

std::string ScannedEngine::Fallback()
{
    const auto output = dir / ("fallback" + std::to_string(++writes) + ".pdf");
    fixture::RunningScope running;
    return engine.WriteFallbackPdf(output, source) ? fixture::ReadFile(output) : std::string();
}

std::string RepairedBytes(const std::string& bytes)
{
    ScannedEngine scanned(bytes);
    return scanned.Repaired();
}

std::string Obj(int number, const std::string& dictionary)
{
    return std::to_string(number) + " 0 obj\n" + dictionary + "\nendobj\n";
}

std::map<int, uint64_t> InUseEntries(const std::string& pdf)
{
    std::map<int, uint64_t> entries;
    const size_t startxref = pdf.rfind("startxref\r\n");
    if (startxref == std::string::npos)
        return entries;
    // 11 is the length of "startxref" and its CRLF; std::stoull reads the digits and stops at the
    // line end.
    const size_t table = std::stoull(pdf.substr(startxref + 11));
    if (pdf.compare(table, 6, "xref\r\n") != 0)
        return entries;
    // Subsections: "first count" lines, each followed by its 20-byte entries.
    for (size_t at = table + 6; at < pdf.size() && pdf.compare(at, 7, "trailer") != 0;) {
        const size_t first = std::stoul(pdf.substr(at));
        at = pdf.find(' ', at) + 1;
        const size_t count = std::stoul(pdf.substr(at));
        at = pdf.find("\r\n", at) + 2;
        // Byte 17 of an entry is its kind. Free entries are stepped over but still counted, so the
        // numbers stay right.
        for (size_t i = 0; i < count; ++i, at += 20)
            if (pdf.compare(at + 17, 3, "n\r\n") == 0)
                entries[static_cast<int>(first + i)] = std::stoull(pdf.substr(at, 10));
    }
    return entries;
}

}  // namespace enginetest
