#pragma once
// Object-stream expansion, a stage both engines run right after loading a
// source. Files written since PDF 1.5 keep most plain objects (catalog, page
// tree nodes, pages) inside compressed object streams, where a byte-level
// repair cannot see them. This stage decodes every object stream that the
// raw bytes show and puts its objects, as plain "N 0 obj" ... "endobj" text,
// in the place of the stream. Cross-reference streams are replaced by a plain
// trailer that carries their /Root, /Info, /Encrypt and /ID entries, so the
// engines find those as they find a classic trailer's.
#include "pdf/source/FileBuffer.h"
#include "runstate/RecoveryJob.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace pdf {
class SourceKeywords;
}

// What an expansion may grow the source to: 64 times its size, at least
// 1 MiB, at most 2 GiB; all streams together also inflate no more than
// that, kept or not. Real object streams hold dictionaries, never page
// content, and inflate a few times over; a file whose streams claim more is
// built to exhaust memory, disk and time.
uint64_t ExpansionBudget(uint64_t sourceSize);

// Lowers that budget to at most `most` for every source from now on, for the
// whole process (a budget is never raised past the bounds above). The fuzz
// targets take a small one: an input built to inflate then costs them
// little, and runs out of budget the same way.
void LimitExpansionBudget(uint64_t most);

// The expanded bytes, or nullopt when the source has nothing to expand.
// A stream without /Filter holds its objects as plain text. An encrypted
// source's object streams are decrypted with the key that
// `password` (empty: the empty user password) opens; their objects come out
// with their strings encrypted for their own numbers, as top-level objects
// of that file are; when the trailer that named the encryption is lost, a
// new one names it again. Streams that cannot be decrypted, use a filter
// other than FlateDecode, or cannot be read are left as they are; a damaged
// stream yields the objects that decode before the damage. Stops early, keeping the rest of the source as
// it is, when the process-running flag is cleared or when the next object
// would take the result past the budget.
// `found`: the keywords' places in `source`, when a pass found them.
std::optional<pdf::FileBuffer> ExpandObjectStreams(std::string_view source,
                                                   std::string_view password = TheRecoveryJob().m_strPassword,
                                                   const pdf::SourceKeywords* found = nullptr);
