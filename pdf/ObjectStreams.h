#pragma once
// Object-stream expansion, a stage both engines run right after loading a
// source. Files written since PDF 1.5 keep most plain objects (catalog, page
// tree nodes, pages) inside compressed object streams, where a byte-level
// repair cannot see them. This stage decodes every object stream that the
// raw bytes show and puts its objects, as plain "N 0 obj" ... "endobj" text,
// in the place of the stream. Cross-reference streams are replaced by a plain
// trailer that carries their /Root, /Info, /Encrypt and /ID entries, so the
// engines find those as they find a classic trailer's.
#include <optional>
#include <string>
#include <string_view>

// The expanded bytes, or nullopt when the source has nothing to expand.
// Streams that are encrypted, use a filter other than FlateDecode, or cannot
// be read are left as they are; a damaged stream yields the objects that
// decode before the damage. Stops early, keeping the rest of the source as
// it is, when the process-running flag is cleared.
std::optional<std::string> ExpandObjectStreams(std::string_view source);
