#!/usr/bin/env bash
# Developer check: every PDF under a folder goes through the extraction
# (opened, every page rendered, every image extracted, the text written) in
# an AddressSanitizer + UBSan build, with leak detection; prints the totals.
#
#   scripts/extract-corpus.sh CORPUS_FOLDER [BUILD_DIR]     (default build-asan/)
set -euo pipefail
if [ $# -lt 1 ] || [ ! -d "$1" ]; then
  echo "usage: $0 CORPUS_FOLDER [BUILD_DIR]" >&2
  exit 2
fi
corpus=$1
root=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$root/build-asan}

cmake -S "$root" -B "$build" -G Ninja -DPAGEWRIGHT_SANITIZE=ON -DPAGEWRIGHT_TESTS=OFF -DPAGEWRIGHT_GUI=OFF >/dev/null
cmake --build "$build" -j2 --target pw-extract-all

export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$build/extract/pw-extract-all" "$corpus" | grep -v '^extracting image '
