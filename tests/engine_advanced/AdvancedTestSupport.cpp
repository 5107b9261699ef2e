/*
 * Feeds source bytes to the engine through a temporary folder and hands back its result code with
 * the output read into memory. The engine and the running scope end before the output is looked
 * for, and the folder lives until it has been read. The other helpers cut the table line or the
 * trailer out of such an output, or build small source objects.
 */
#include "tests/engine_advanced/AdvancedTestSupport.h"

#include "engine_advanced/CAdvancedRebuildCls.h"
#include "tests/fixtures/PdfFixture.h"
#include "tests/fixtures/TestSupport.h"

#include <filesystem>

namespace advanced_test {

Rebuilt RebuildBytes(const std::string& source, NotifyWindow* notify)
{
    fixture::TempDir dir;
    fixture::WriteFile(dir / "source.pdf", source);
    Rebuilt rebuilt;
    {
        fixture::RunningScope running;
        CAdvancedRebuildCls engine;
        engine.m_pNotifyWnd = notify;
        rebuilt.result = engine.Run(dir / "source.pdf", dir / "output.pdf");
    }
    if (std::filesystem::exists(dir / "output.pdf"))
        rebuilt.output = fixture::ReadFile(dir / "output.pdf");
    return rebuilt;
}

std::string EntryLineOf(const std::string& output, int n)
{
    const size_t table = output.rfind("\nxref\r");
    if (table == std::string::npos)
        return "";
    // The mark is 6 bytes long, so the search starts on the subsection line, whose CR ends just
    // before entry 0; entry 3 then begins 60 bytes further on.
    const size_t firstEntry = output.find('\r', table + 6) + 1;
    const size_t at = firstEntry + static_cast<size_t>(n) * 20;
    return at + 20 <= output.size() ? output.substr(at, 20) : "";
}

std::string TrailerOf(const std::string& output)
{
    const size_t at = output.rfind("trailer\r");
    return at == std::string::npos ? "" : output.substr(at);
}

std::string PageObject(int n, int parent)
{
    return std::to_string(n) + " 0 obj\n<</Type/Page/Parent " + std::to_string(parent) + " 0 R>>\nendobj\n";
}

std::string PlainObject(int n)
{
    return std::to_string(n) + " 0 obj\n<</N " + std::to_string(n) + ">>\nendobj\n";
}

}  // namespace advanced_test
