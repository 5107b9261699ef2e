#!/usr/bin/env bash
# Builds the runs, the job state and their tests with ThreadSanitizer in
# build-tsan/ and runs those tests there: the runs' worker threads (the
# preview's drawing workers among them), the running flag and the stops at
# every stage, and the workers that mend objects ahead of a write.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPAGEWRIGHT_TSAN=ON -DPAGEWRIGHT_GUI=OFF >/dev/null
cmake --build build-tsan -j2 --target runs_tests reliability_tests foundation_tests mending_tests
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan-suppressions.txt"
cd build-tsan
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 --timeout 600 -R '(PreviewRunTest|PreviewStart|SaveRunTest|PreviewStopTest|SaveStopTest|SourceChangeTest|JobState|OnStopProcess|WorkerThread|PageThumbnails|MendingAheadTest)'
