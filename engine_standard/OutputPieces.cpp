// The pieces both writers share: the header, the new catalog and node, one
// body object, and the cross-reference table with the trailer.
#include "pdf/syntax/ByteSearch.h"
#include "pdf/syntax/ByteText.h"
#include "engine_standard/CVarkelAdvanceModeRecCls.h"
#include "engine_standard/CrossReference.h"
#include "pdf/syntax/ObjectHeaders.h"
#include "pdf/syntax/ObjectNumberRange.h"
#include "pdf/pages/PageDictionary.h"
#include "runstate/RecoveryJob.h"

using namespace standard;

namespace {

// "%PDF-1.4", CR LF, "%", four bytes 0xB5, CR LF: 17 bytes.
constexpr std::string_view kHeader{"%PDF-1.4\r\n%\xB5\xB5\xB5\xB5\r\n", 17};

// A stream whose "endstream" was lost gets one after its span.
bool LacksStreamEnd(std::string_view bytes)
{
    const size_t stream = pdf::FindBytes(bytes, "stream");
    const size_t end = pdf::FindLastBytes(bytes, "endstream");
    return stream != std::string_view::npos && stream > 0 && (end == std::string_view::npos || end == 0);
}

}  // namespace

bool CVarkelAdvanceModeRecCls::OpenOutputAndSource(const std::filesystem::path& output,
                                                   const std::filesystem::path& source)
{
    // No write reads the markers: their memory goes back before the
    // output's tables grow.
    std::deque<MarkerRecord>().swap(m_markers);
    if (!m_outputFile.Create(output))
        return false;
    m_outputFile.CopySpansOf(&m_fileBuffer);
    m_inputFile.Close();
    m_objectMending.emplace(m_fileBuffer.view(), m_sourceFacts, &m_inflations);
    return m_inputFile.OpenForReading(source);
}

void CVarkelAdvanceModeRecCls::RemoveDroppedOrdinals()
{
    m_objectsInFileOrder.Remove(m_removedOrdinals, ProcessRunningFlag());
}

std::string CVarkelAdvanceModeRecCls::UsableRootNumberText() const
{
    // A trailer whose Root names no number leaves "0", and one naming a
    // number past the range would wrap: no object can take either.
    if (pdf::IsObjectNumber(pdf::LeadingNumber(m_rootNumberText)))
        return m_rootNumberText;
    return std::to_string(m_highestObjectNumber);
}

CVarkelAdvanceModeRecCls::NewObjects CVarkelAdvanceModeRecCls::WriteHeaderCatalogAndNode(
    const std::string& rootText, const std::string& nodeText, const std::string& count, const std::string& kids,
    const std::string& nodeEntries)
{
    NewObjects placed;
    m_outputFile.Write(kHeader);
    placed.rootNumber = pdf::LeadingNumber(rootText);
    placed.catalogOffset = m_outputFile.Written();
    m_outputFile.Write(rootText + " 0 obj\r\n<</Type/Catalog/Pages " + nodeText + " 0 R>>\r\nendobj\r\n");
    placed.nodeNumber = pdf::LeadingNumber(nodeText);
    placed.nodeOffset = m_outputFile.Written();
    m_outputFile.Write(NodeObjectText(nodeText, count, kids, nodeEntries));
    return placed;
}

std::string CVarkelAdvanceModeRecCls::NodeObjectText(const std::string& nodeText, const std::string& count,
                                                     const std::string& kids, const std::string& nodeEntries)
{
    return nodeText + " 0 obj\r\n<</Type/Pages/Count " + count + "/Kids[ " + kids + "]" + nodeEntries +
           " >>\r\nendobj\r\n";
}

bool CVarkelAdvanceModeRecCls::WriteBodySpan(CrossReference& xref, const ObjectSpan& span)
{
    const std::string_view bytes = SpanBytes(span);
    if (span.number != kTrailerNumber) {
        // The entry names the object's number and generation, after the
        // header line's blanks.
        size_t blanks = 0;
        while (blanks < bytes.size() && pdf::IsBlankByte(bytes[blanks]))
            ++blanks;
        xref.Define(span.number, m_outputFile.Written() + blanks, pdf::HeaderGeneration(bytes));
    }
    const auto mended = WrittenBytes(span, bytes);
    const std::string_view written = mended ? std::string_view(*mended) : bytes;
    m_outputFile.Write(written);
    return LacksStreamEnd(written);
}

std::optional<std::string> CVarkelAdvanceModeRecCls::WrittenBytes(const ObjectSpan& span, std::string_view bytes)
{
    auto mended = m_objectMending->Mended(bytes);
    if (m_typedAnew.contains(span.offset))
        if (auto typed = pdf::WithPageType(mended ? std::string_view(*mended) : bytes))
            mended = std::move(typed);
    return mended;
}

TrailerCarryOver CVarkelAdvanceModeRecCls::SourceTrailer() const
{
    const auto text = [this](const std::optional<ObjectSpan>& trailer) {
        return trailer ? ObjectText(*trailer) : std::string_view{};
    };
    return ReadTrailerCarryOver(text(m_firstTrailer), text(m_lastTrailer));
}

void CVarkelAdvanceModeRecCls::WriteTableAndTrailer(CrossReference& xref, const std::string& rootText,
                                                    const NewObjects& placed)
{
    // Entries the source's trailer names count only when the body holds them.
    const std::string extras = TrailerExtraEntries(SourceTrailer(), xref);
    m_facts.encrypted = extras.find("/Encrypt ") != std::string::npos;
    xref.Define(placed.nodeNumber, placed.nodeOffset);
    // The old catalog keeps the root when its Pages entry was rewritten in
    // full: it still holds the source's outlines, forms and names.
    bool oldCatalogIsRoot = false;
    if (m_rewrittenCatalogOrdinal) {
        const ObjectSpan* kept = m_objectsInFileOrder.Find(*m_rewrittenCatalogOrdinal);
        oldCatalogIsRoot = kept != nullptr && kept->number == placed.rootNumber &&
                           std::to_string(kept->number) == rootText;
    }
    if (!oldCatalogIsRoot)
        xref.Define(placed.rootNumber, placed.catalogOffset);

    const uint64_t tableOffset = m_outputFile.Written() + 2;
    m_outputFile.Write("\r\n");
    xref.WriteTable([this](std::string_view piece) { m_outputFile.Write(piece); });
    const std::string rootGeneration = std::to_string(xref.Generation(placed.rootNumber));
    m_outputFile.Write("trailer\r\n<</Size " + std::to_string(xref.Size()) + "/Root " + rootText + " " + rootGeneration +
                       " R" + extras +
                       " >>\r\nstartxref\r\n" + std::to_string(tableOffset) + "\r\n%%EOF");
}

bool CVarkelAdvanceModeRecCls::CloseBoth()
{
    const bool outputClosed = m_outputFile.Close();
    const bool sourceClosed = m_inputFile.Close();
    return outputClosed && sourceClosed;
}
