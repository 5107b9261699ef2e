#!/usr/bin/env bash
# Times both repair modes of pagewright-cli against qpdf, "mutool clean" and a
# plain "cp" (the floor: reading and writing the bytes once) on the same
# damaged file (about SIZE_MB megabytes, made on the fly), in one run, and
# prints each tool's wall and CPU time (user + system), peak memory and its
# ratios to both modes, to cp and to mutool clean. On a shared machine the CPU
# time is the steadier figure; REPEAT=N (default 3) runs each tool N times and
# keeps the best of each figure.
#   bench/side_by_side.sh [SIZE_MB]      (default 100; needs a built tree)
# SHAPE picks the file:
#   images      (default) text pages and 1 MiB uncompressed RGB images, xref
#               and page-tree root blanked: mostly binary data, few line ends
#   text-lines  four pages, the first with one uncompressed content stream of
#               74-byte text lines, xref blanked: mostly line ends
set -euo pipefail
cd "$(dirname "$0")/.."
size_mb=${1:-100}
shape=${SHAPE:-images}
cli=build/cli/pagewright-cli
fixture=build/tests/pw-fixture
for tool in "$cli" "$fixture"; do
  [ -x "$tool" ] || { echo "side_by_side: $tool is not built (run ./test.sh first)" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
case $shape in
  images)
    # Each image is 1 MiB of uncompressed RGB; pages carry text and images.
    "$fixture" --pages $((size_mb * 4)) --images "$size_mb" --image-size 591 \
      --damage blank-xref --damage blank-root-node "$work/damaged.pdf"
    damage="xref and page-tree root blanked" ;;
  text-lines)
    "$fixture" --pages 4 --text-lines-mb "$size_mb" --damage blank-xref "$work/damaged.pdf"
    damage="74-byte text lines, xref blanked" ;;
  *) echo "side_by_side: SHAPE is images or text-lines, not $shape" >&2; exit 2 ;;
esac
ls -l "$work/damaged.pdf" | awk -v damage="$damage" '{printf "source: %.1f MB, %s\n", $5 / 1e6, damage}'

repeat=${REPEAT:-3}
measure() {  # name, command...: prints "name wall_seconds cpu_seconds peak_kb", best of $repeat
  local name=$1; shift
  for _ in $(seq "$repeat"); do
    # GNU time gives wall time in hundredths; the clock around it gives more.
    local begin end
    begin=$(date +%s%N)
    /usr/bin/time -f "%U %S %M" -o "$work/time" "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    echo "$(( (end - begin) / 1000000 )) $(tail -n 1 "$work/time")"
  done | awk -v name="$name" '
    { wall = $1 / 1000; cpu = $2 + $3
      if (NR == 1 || wall < bw) bw = wall
      if (NR == 1 || cpu < bc) bc = cpu
      if (NR == 1 || $4 < bm) bm = $4 }
    END { print name, bw, bc, bm }'
}

{
  measure pagewright-standard "$cli" repair --mode standard "$work/damaged.pdf" "$work/standard.pdf"
  measure pagewright-advanced "$cli" repair --mode advanced "$work/damaged.pdf" "$work/advanced.pdf"
  command -v qpdf >/dev/null && measure qpdf qpdf "$work/damaged.pdf" "$work/qpdf.pdf"
  command -v mutool >/dev/null && measure mutool-clean mutool clean "$work/damaged.pdf" "$work/mutool.pdf"
  measure cp cp "$work/damaged.pdf" "$work/copy.pdf"
} > "$work/results"

awk -v source="$(stat -c %s "$work/damaged.pdf")" '
  { name[NR] = $1; wall[NR] = $2; cpu[NR] = $3; kb[NR] = $4 }
  $1 == "pagewright-standard" { sw = $2; sc = $3 }
  $1 == "pagewright-advanced" { aw = $2; ac = $3 }
  $1 == "mutool-clean" { mw = $2 }
  $1 == "cp" { cw = $2 }
  function ratio(a, b) { return b > 0 ? a / b : 0 }
  END {
    printf "%-20s %8s %8s %9s %8s %12s %12s %8s %12s\n", "tool", "wall s", "cpu s", "peak MB", "peak/src",
           "cpu/std cpu", "cpu/adv cpu", "wall/cp", "wall/mutool"
    for (i = 1; i <= NR; i++)
      printf "%-20s %8.3f %8.2f %9.1f %8.2f %12.1f %12.1f %8.1f %12.2f\n", name[i], wall[i], cpu[i], kb[i] / 1024,
             kb[i] * 1024 / source, ratio(cpu[i], sc), ratio(cpu[i], ac), ratio(wall[i], cw), ratio(wall[i], mw)
  }' "$work/results"
