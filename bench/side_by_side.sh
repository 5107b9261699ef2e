#!/usr/bin/env bash
# Times both repair modes of pagewright-cli against qpdf and "mutool clean" on
# the same damaged file (about SIZE_MB megabytes, made on the fly), in one run,
# and prints each tool's time, peak memory and its ratio to the fastest mode.
#   bench/side_by_side.sh [SIZE_MB]      (default 100; needs a built tree)
set -euo pipefail
cd "$(dirname "$0")/.."
size_mb=${1:-100}
cli=build/cli/pagewright-cli
fixture=build/tests/pw-fixture
for tool in "$cli" "$fixture"; do
  [ -x "$tool" ] || { echo "side_by_side: $tool is not built (run ./test.sh first)" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Each image is 1 MiB of uncompressed RGB; pages carry text and images.
"$fixture" --pages $((size_mb * 4)) --images "$size_mb" --image-size 591 \
  --damage blank-xref --damage blank-root-node "$work/damaged.pdf"
ls -l "$work/damaged.pdf" | awk '{printf "source: %.1f MB, xref and page-tree root blanked\n", $5 / 1e6}'

measure() {  # name, command...: prints "name seconds peak_kb"
  local name=$1; shift
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1 || true
  echo "$name $(cat "$work/time" | tail -n 1)"
}

{
  measure pagewright-standard "$cli" repair --mode standard "$work/damaged.pdf" "$work/standard.pdf"
  measure pagewright-advanced "$cli" repair --mode advanced "$work/damaged.pdf" "$work/advanced.pdf"
  command -v qpdf >/dev/null && measure qpdf qpdf "$work/damaged.pdf" "$work/qpdf.pdf"
  command -v mutool >/dev/null && measure mutool-clean mutool clean "$work/damaged.pdf" "$work/mutool.pdf"
} > "$work/results"

awk '
  { name[NR] = $1; secs[NR] = $2; kb[NR] = $3 }
  $1 ~ /^pagewright/ && (best == "" || $2 < best) { best = $2 }
  END {
    printf "%-22s %10s %12s %18s\n", "tool", "seconds", "peak MB", "x fastest mode"
    for (i = 1; i <= NR; i++)
      printf "%-22s %10.2f %12.1f %18.1f\n", name[i], secs[i], kb[i] / 1024, (best > 0 ? secs[i] / best : 0)
  }' "$work/results"
