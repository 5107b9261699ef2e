#include "pdf/mending/ObjectMending.h"

#include "pdf/syntax/ObjectSyntax.h"

namespace pdf {

ObjectMending::ObjectMending(std::string_view source, SourceFacts facts, InflationRecords* inflations)
    : m_encrypted(facts.encrypted), m_standIns(source), m_streams(source, facts, inflations), m_content(source, facts)
{
}

std::optional<std::string> ObjectMending::Mended(std::string_view objectText)
{
    // The stream first: it measures the data against the source's bytes;
    // the content last, once the data is whole.
    std::optional<std::string> mended = m_streams.Mended(objectText);
    if (auto syntax = SyntaxMended(mended ? std::string_view(*mended) : objectText)) {
        ++m_syntaxMended;
        mended = std::move(syntax);
        // What a cut took is judged on the object as readers read it: a font
        // with a stray token in it is still the font.
        m_standIns.NoteRewritten(*mended);
    } else {
        m_standIns.Note(objectText);
    }
    if (auto content = m_content.Mended(mended ? std::string_view(*mended) : objectText, m_streams))
        mended = std::move(content);
    return mended;
}

StandInPlan ObjectMending::PlanStandIns(int32_t firstFreeNumber, const StandIns::Reading& reading) const
{
    return m_encrypted ? StandInPlan{} : m_standIns.Plan(firstFreeNumber, reading);
}

}  // namespace pdf
