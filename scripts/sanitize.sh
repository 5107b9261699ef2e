#!/usr/bin/env bash
# Builds the core, the runs and their tests with AddressSanitizer and UBSan in
# build-asan/ and runs those tests there. The wizard is left out: its tests run
# in the normal build.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPAGEWRIGHT_SANITIZE=ON -DPAGEWRIGHT_GUI=OFF >/dev/null
cmake --build build-asan -j2
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd build-asan
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 --timeout 900
