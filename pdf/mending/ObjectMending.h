#pragma once
// Every object both engines copy passes through here on its way out: its
// stream made whole (StreamMending), then its own syntax (SyntaxMended),
// then, for a stream that pages draw, its content (ContentMending).
// What is whole comes back as nothing and is copied as it stands. Each is
// also noted for the stand-ins a cut file needs (StandIns).
#include "pdf/mending/ContentMending.h"
#include "pdf/mending/StandIns.h"
#include "pdf/streams/StreamMending.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pdf {

class ObjectMending {
public:
    // `source` holds every object handed to Mended; `inflations`, when
    // given, carries what inflating its streams came to from one write of
    // the source to the next.
    ObjectMending(std::string_view source, SourceFacts facts, InflationRecords* inflations = nullptr);

    // The object's new bytes, or nullopt when it is whole.
    std::optional<std::string> Mended(std::string_view objectText);

    // Objects whose stream length or data changed.
    int64_t StreamsMended() const { return m_streams.MendedCount(); }
    // Objects whose syntax was written anew.
    int64_t SyntaxMendedCount() const { return m_syntaxMended; }
    // Content streams written anew.
    int64_t ContentStreamsMended() const { return m_content.MendedCount(); }

    // After the last object: the fonts, resources and pages a cut took that
    // the objects copied still need (nothing for an encrypted source).
    StandInPlan PlanStandIns(int32_t firstFreeNumber, const StandIns::Reading& reading = {}) const;
    // A page-tree node the write makes: what its pages inherit.
    void NoteNode(std::string nodeText) { m_standIns.NoteNode(std::move(nodeText)); }
    // Objects of the source handed to Mended.
    int64_t SourceObjects() const { return m_standIns.NotedCount(); }

private:
    bool m_encrypted;
    StandIns m_standIns;
    StreamMending m_streams;
    ContentMending m_content;
    int64_t m_syntaxMended = 0;
};

}  // namespace pdf
