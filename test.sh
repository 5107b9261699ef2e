#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: a build
# with AddressSanitizer and UBSan, a short fuzzing run of each fuzz target,
# the runs' tests under ThreadSanitizer, then the normal build with every
# test, the wizard's included.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/sanitize.sh
scripts/fuzz.sh "${PAGEWRIGHT_FUZZ_SECONDS:-20}"
scripts/tsan.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 --timeout 600
