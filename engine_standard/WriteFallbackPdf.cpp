// The rebuild without pages: every object but pages, nodes and catalogs,
// behind a new catalog and a node whose only kid is object 1. The preview
// lists images from it when the repaired file yields none.
#include "pdf/syntax/ByteText.h"
#include "engine_standard/CVarkelAdvanceModeRecCls.h"
#include "pdf/syntax/PdfDictionary.h"
#include "engine_standard/CrossReference.h"
#include "runstate/RecoveryJob.h"

using namespace standard;

bool CVarkelAdvanceModeRecCls::WriteFallbackPdf(const std::filesystem::path& output,
                                                const std::filesystem::path& source)
{
    if (!IsProcessRunning())
        return false;
    ++m_highestObjectNumber;
    try {
        const bool written = WriteFallbackFile(output, source);
        // A stopped write leaves the output open; what it wrote is on disk all the same.
        m_outputFile.Flush();
        // Bytes of another file may have been mixed in: no repair.
        return written && !m_fileBuffer.Changed();
    } catch (...) {
        return false;
    }
}

bool CVarkelAdvanceModeRecCls::WriteFallbackFile(const std::filesystem::path& output,
                                                 const std::filesystem::path& source)
{
    if (!OpenOutputAndSource(output, source))
        return false;
    int objectCounter = 1;
    for (const auto& [ordinal, span] : m_objectsInFileOrder) {
        if (!IsProcessRunning())
            break;
        const std::string_view text = ObjectText(span);
        const bool wideType = pdf::HasWideTypeEntry(text, "/Page") || pdf::HasWideTypeEntry(text, "/Pages");
        if (pdf::FoundPastStart(text, "Type/Page") || pdf::FoundPastStart(text, "Type\t/Page") ||
            pdf::FoundPastStart(text, "Type\t/Pages") || pdf::FoundPastStart(text, "Type/Pages") || wideType)
            m_removedOrdinals.push_back(ordinal);
        if (!pdf::Contains(text, "Type/Page") && !pdf::Contains(text, "Type\t/Page") && !pdf::Contains(text, "trailer") &&
            !wideType)
            ++objectCounter;
        // Every catalog does this, so the last one in the file decides.
        if (pdf::FoundPastStart(text, "Pages") && pdf::LooksLikeCatalog(text)) {
            m_removedOrdinals.push_back(ordinal);
            m_catalogNumber = pdf::LeadingNumber(text.substr(0, text.find(' ')));
        }
    }
    if (!IsProcessRunning())
        return false;

    ++m_highestObjectNumber;
    const std::string nodeText = std::to_string(m_highestObjectNumber);
    std::string rootText;
    if (m_catalogNumber > 0)
        rootText = std::to_string(m_catalogNumber);
    else if (pdf::LeadingNumber(m_rootNumberText) > 0)
        rootText = m_rootNumberText;
    else
        rootText = std::to_string(++m_highestObjectNumber);

    RemoveDroppedOrdinals();
    if (!IsProcessRunning())
        return false;
    const NewObjects placed = WriteHeaderCatalogAndNode(rootText, nodeText, std::to_string(objectCounter), "1 0 R", "");
    CrossReference xref;
    for (const auto& [ordinal, span] : m_objectsInFileOrder) {
        if (!IsProcessRunning())
            break;
        WriteBodySpan(xref, span);
    }
    if (!IsProcessRunning())
        return false;
    WriteTableAndTrailer(xref, rootText, placed);
    return CloseBoth();
}
