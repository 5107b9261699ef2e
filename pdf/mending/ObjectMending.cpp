#include "pdf/mending/ObjectMending.h"

#include "pdf/syntax/ObjectSyntax.h"
#include "runstate/RecoveryJob.h"

namespace pdf {

ObjectMending::ObjectMending(std::string_view source, SourceFacts facts, InflationRecords* inflations)
    : m_source(source), m_encrypted(facts.encrypted), m_standIns(source), m_streams(source, facts, inflations),
      m_content(source, facts)
{
}

std::optional<std::string> ObjectMending::Mended(std::string_view objectText, MendingForecast* forecast)
{
    // A stopped write mends as it would have alone.
    if (forecast != nullptr && (forecast->text.data() != objectText.data() ||
                                forecast->text.size() != objectText.size() || !IsProcessRunning()))
        forecast = nullptr;
    // The stream first: it measures the data against the source's bytes;
    // the content last, once the data is whole.
    std::optional<std::string> mended =
        m_streams.Mended(objectText, forecast != nullptr && forecast->flate ? &*forecast->flate : nullptr);
    // The forecast read the text as it stands.
    const bool asForecast = forecast != nullptr && !mended;
    if (auto syntax = asForecast ? std::move(forecast->syntax)
                                 : SyntaxMended(mended ? std::string_view(*mended) : objectText)) {
        ++m_syntaxMended;
        mended = std::move(syntax);
        // What a cut took is judged on the object as readers read it: a font
        // with a stray token in it is still the font.
        m_standIns.NoteRewritten(*mended);
    } else {
        m_standIns.Note(objectText);
    }
    ContentForecast* content = asForecast && !mended && forecast->content ? &*forecast->content : nullptr;
    if (auto contentMended = m_content.Mended(mended ? std::string_view(*mended) : objectText, m_streams, content))
        mended = std::move(contentMended);
    return mended;
}

MendingForecast ObjectMending::Forecast(std::string_view objectText, bool mayProve, StreamBodies& guess) const
{
    MendingForecast forecast;
    forecast.text = objectText;
    forecast.syntax = SyntaxMended(objectText);
    // Without stream data after its keyword's line end there is nothing to
    // inflate, and the content mending leaves the object as it is.
    if (TextBeforeStreamData(objectText).size() + 6 >= objectText.size()) {
        forecast.content = ContentForecast{objectText, std::nullopt, {}};
        return forecast;
    }
    forecast.flate = m_streams.ForecastFlate(objectText, mayProve, guess);
    forecast.content = m_content.Forecast(objectText);
    return forecast;
}

StandInPlan ObjectMending::PlanStandIns(int32_t firstFreeNumber, const StandIns::Reading& reading) const
{
    return m_encrypted ? StandInPlan{} : m_standIns.Plan(firstFreeNumber, reading);
}

}  // namespace pdf
