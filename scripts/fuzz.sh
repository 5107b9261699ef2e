#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UBSan on) and
# runs each one for SECONDS (default 20), seeded with generated fixtures and
# hand-made hostile shapes (loops, object numbers, object-stream bombs), with
# the syntax's tokens as a dictionary (tests/fuzz/pdf.dict).
# Long runs: scripts/fuzz.sh 3600. The corpus grows in build-fuzz/corpus-*;
# crashes land in build-fuzz/crashes/ and make the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPAGEWRIGHT_FUZZ=ON -DPAGEWRIGHT_GUI=OFF >/dev/null
cmake --build build-fuzz -j2 --target fuzz_standard fuzz_advanced fuzz_session fuzz_object_syntax fuzz_content_syntax \
  pw-fixture \
  pw-fuzz-seeds

seeds=build-fuzz/seeds
mkdir -p "$seeds" build-fuzz/crashes
fixture=build-fuzz/tests/pw-fixture
"$fixture" --pages 2 --images 1 "$seeds/plain.pdf"
"$fixture" --pages 5 --fanout 2 --damage blank-xref "$seeds/nested-noxref.pdf"
"$fixture" --pages 3 --images 2 --damage blank-root-node --damage drop-trailer "$seeds/no-root.pdf"
"$fixture" --pages 2 --inherit --damage crlf "$seeds/crlf.pdf"
"$fixture" --pages 4 --damage truncate-half "$seeds/truncated.pdf"
"$fixture" --pages 2 --damage blank-catalog "$seeds/no-catalog.pdf"
for hostile in jbig2-symbols jbig2-size type3-bbox; do
  "$fixture" --hostile $hostile "$seeds/$hostile.pdf"
done
build-fuzz/tests/fuzz/pw-fuzz-seeds "$seeds"

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# libFuzzer keeps every feature seen fewer than 255 times as "rare" and
# looks each one up in that list for every feature of every input: on a
# grown corpus that took most of the time. Counting as rare only what was
# seen fewer than 8 times keeps the list short and the schedule entropic.
entropic=-entropic_feature_frequency_threshold=8
status=0
for target in standard advanced session object_syntax content_syntax; do
  corpus=build-fuzz/corpus-$target
  mkdir -p "$corpus"
  echo "fuzz_$target: ${seconds}s" >&2
  if ! build-fuzz/tests/fuzz/fuzz_$target -max_total_time="$seconds" -max_len=65536 -timeout=20 "$entropic" \
      -dict=tests/fuzz/pdf.dict -rss_limit_mb=2048 -print_final_stats=0 -artifact_prefix="build-fuzz/crashes/$target-" \
      "$corpus" "$seeds" > /dev/null 2> "build-fuzz/fuzz_$target.log"; then
    tail -n 40 "build-fuzz/fuzz_$target.log" >&2
    status=1
  fi
done
exit $status
