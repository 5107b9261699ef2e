#pragma once
// The load's whole-source passes (the facts, the surviving tables, the
// object-stream expansion) only read the mapped bytes and each keep their
// own results, so they can run side by side: on a large source, where the
// process may use more than one processor, each on a thread of its own (the
// caller's among them); else one after the other.
#include <cstddef>
#include <functional>
#include <initializer_list>

namespace pdf {

// Sources smaller than this are done before a thread would have started.
inline constexpr size_t kSideBySideSource = size_t{8} << 20;

// Runs every pass; the first exception any of them threw is thrown again
// once all have ended.
void RunSideBySide(size_t sourceSize, std::initializer_list<std::function<void()>> passes);

}  // namespace pdf
