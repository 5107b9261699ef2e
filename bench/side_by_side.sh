#!/usr/bin/env bash
# Times both repair modes of pagewright-cli against "mutool clean" (an open
# repairer) and a plain "cp" (the floor: reading and writing the bytes once)
# on damaged files of several shapes, made on the fly, every one with its
# cross-reference data blanked. The runs of one shape alternate between the
# tools, and each figure is the median of REPEAT runs (default 5). Prints,
# per shape, the median wall time of each tool, the ratios of both modes to
# mutool clean and to cp, and each mode's peak memory (GNU time's maximum
# resident set, the whole process) against the source; then the growth of
# both modes with the number of pages.
#   bench/side_by_side.sh                 (needs a built tree)
# Environment:
#   SHAPES   the shapes to time, by name (default: all of those below)
#   REPEAT   runs per tool and shape (default 5)
#   CORES    the processors every run is held to with taskset (default 0,1)
#   GROWTH   page counts of the growth table (default "1000 10000 100000
#            1000000"; empty: no growth table)
#   WORK     where the files go (default: a fresh temporary folder, removed
#            at the end; the largest shapes need about 4 GB)
# Shapes:
#   pages-100k         100 000 pages under nodes of 16, root node blanked
#   small-objects-1m   1 000 000 small dictionaries on one page
#   objstm-pages-100k  100 000 pages packed 100 to a Flate object stream
#   text-lines-100mb   four pages, one 100 MB content stream of text lines
#   images-200mb       uncompressed 1 MiB RGB images, root node blanked
#   flate-255mb        Flate-compressed images (about 1.7 to 1)
#   flate-text-64mb    as flate-255mb, 64 MB, its line ends outside the data
#                      CR LF (a transfer as text): every stream is inflated
#   images-1gb         as images-200mb, 1 GB
#   pages-1m           1 000 000 pages under nodes of 16, root node blanked
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
cli=$root/build/cli/pagewright-cli
fixture=$root/build/tests/pw-fixture
shapes_py=$root/bench/shapes.py
for tool in "$cli" "$fixture"; do
  [ -x "$tool" ] || { echo "side_by_side: $tool is not built (run ./test.sh first)" >&2; exit 2; }
done
command -v mutool >/dev/null || { echo "side_by_side: mutool is needed (apt-get install mupdf-tools)" >&2; exit 2; }
all_shapes="pages-100k small-objects-1m objstm-pages-100k text-lines-100mb images-200mb flate-255mb flate-text-64mb images-1gb pages-1m"
shapes=${SHAPES:-$all_shapes}
repeat=${REPEAT:-5}
cores=${CORES:-0,1}
growth=${GROWTH-1000 10000 100000 1000000}
if [ -n "${WORK:-}" ]; then
  work=$WORK; mkdir -p "$work"
else
  work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fi

make_shape() {  # name, output
  local damage=(--damage blank-xref --damage blank-root-node)
  case $1 in
    pages-100k) "$fixture" --pages 100000 --fanout 16 "${damage[@]}" "$2" ;;
    pages-1m) "$fixture" --pages 1000000 --fanout 16 "${damage[@]}" "$2" ;;
    pages-[0-9]*) "$fixture" --pages "${1#pages-}" --fanout 16 "${damage[@]}" "$2" ;;
    small-objects-1m) python3 "$shapes_py" small-objects 1000000 "$2" ;;
    objstm-pages-100k) python3 "$shapes_py" object-stream-pages 100000 "$2" ;;
    text-lines-100mb) "$fixture" --pages 4 --text-lines-mb 100 --damage blank-xref "$2" ;;
    images-200mb) "$fixture" --pages 800 --images 200 --image-size 591 "${damage[@]}" "$2" ;;
    flate-255mb) python3 "$shapes_py" flate-images 255 "$2" ;;
    flate-text-64mb) python3 "$shapes_py" flate-images-sent-as-text 64 "$2" ;;
    images-1gb) "$fixture" --pages 4096 --images 1024 --image-size 591 "${damage[@]}" "$2" ;;
    *) echo "side_by_side: no shape $1" >&2; exit 2 ;;
  esac >/dev/null
}

run_once() {  # tool name, source, output: prints "wall_seconds peak_kb status"
  local begin end status=0
  begin=$(date +%s%N)
  case $1 in
    standard) taskset -c "$cores" /usr/bin/time -f "%M" -o "$work/time" "$cli" repair --mode standard "$2" "$3" ;;
    advanced) taskset -c "$cores" /usr/bin/time -f "%M" -o "$work/time" "$cli" repair --mode advanced "$2" "$3" ;;
    mutool) taskset -c "$cores" /usr/bin/time -f "%M" -o "$work/time" mutool clean "$2" "$3" ;;
    cp) taskset -c "$cores" /usr/bin/time -f "%M" -o "$work/time" cp "$2" "$3" ;;
  esac >/dev/null 2>&1 || status=$?
  end=$(date +%s%N)
  echo "$(( (end - begin) / 1000000 )) $(tail -n 1 "$work/time") $status"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Times every tool on one shape; appends "shape MB std adv mutool cp stdKB advKB" to $work/rows.
time_shape() {
  local name=$1 source=$work/$1.pdf
  make_shape "$name" "$source"
  sync
  : > "$work/runs"
  for _ in $(seq "$repeat"); do
    for tool in standard advanced mutool cp; do
      echo "$tool $(run_once "$tool" "$source" "$work/out-$tool.pdf")" >> "$work/runs"
      rm -f "$work/out-$tool.pdf"
    done
  done
  # A repair that failed is no time of a repair.
  awk -v shape="$name" '$4 != 0 && !seen[$1]++ { print "note: " $1 " exited with " $4 " on " shape }' "$work/runs" >> "$work/notes"
  local row="$name $(stat -c %s "$source")"
  for tool in standard advanced mutool cp; do
    row="$row $(awk -v t=$tool '$1 == t { print $2 / 1000 }' "$work/runs" | median)"
  done
  for tool in standard advanced; do
    row="$row $(awk -v t=$tool '$1 == t { print $3 }' "$work/runs" | median)"
  done
  echo "$row" >> "$work/rows"
  rm -f "$source"
}

echo "REPEAT=$repeat, taskset -c $cores, $(date -u '+%d %B %Y %H:%M UTC'), load $(cut -d' ' -f1-3 /proc/loadavg)"
: > "$work/rows"
: > "$work/notes"
for name in $shapes; do
  time_shape "$name"
done
awk '
  function r(a, b) { return b > 0 ? a / b : 0 }
  BEGIN {
    print "| shape | source MB | Standard s | Advanced s | mutool clean s | cp s | Standard ÷ mutool | Advanced ÷ mutool | Standard ÷ cp | Advanced ÷ cp | Standard peak MB (÷ source) | Advanced peak MB (÷ source) |"
    print "|---|---|---|---|---|---|---|---|---|---|---|---|"
  }
  { mb = $2 / 1e6
    printf "| %s | %.1f | %.3f | %.3f | %.3f | %.3f | %.2f | %.2f | %.1f | %.1f | %.0f (%.2f) | %.0f (%.2f) |\n",
           $1, mb, $3, $4, $5, $6, r($3, $5), r($4, $5), r($3, $6), r($4, $6),
           $7 / 1024, r($7 * 1024, $2), $8 / 1024, r($8 * 1024, $2) }' "$work/rows"
cat "$work/notes"

if [ -n "$growth" ]; then
  : > "$work/rows"
  : > "$work/notes"
  for pages in $growth; do
    time_shape "pages-$pages"
  done
  echo
  awk '
    BEGIN {
      print "| pages | source MB | Standard s | µs a page | Advanced s | µs a page | mutool clean s | µs a page |"
      print "|---|---|---|---|---|---|---|---|"
    }
    { n = substr($1, 7)
      printf "| %s | %.1f | %.3f | %.1f | %.3f | %.1f | %.3f | %.1f |\n", n, $2 / 1e6,
             $3, $3 * 1e6 / n, $4, $4 * 1e6 / n, $5, $5 * 1e6 / n }' "$work/rows"
  cat "$work/notes"
fi
