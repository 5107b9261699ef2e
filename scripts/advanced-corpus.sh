#!/usr/bin/env bash
# Runs the Advanced engine (developer driver pw-advanced-repair) on every PDF
# under a folder and counts, per sub-folder and in all, how many files it
# rebuilt, how many rebuilt files have at least one page (qpdf --show-npages,
# and MuPDF's "mutool info"), and how qpdf --check judges them.
#   scripts/advanced-corpus.sh CORPUS_FOLDER [BUILD_FOLDER]   (default build/)
set -euo pipefail
corpus=${1:?usage: advanced-corpus.sh CORPUS_FOLDER [BUILD_FOLDER]}
build=${2:-$(dirname "$0")/../build}
driver=$build/engine_advanced/pw-advanced-repair
[ -d "$corpus" ] || { echo "advanced-corpus: no folder $corpus" >&2; exit 2; }
[ -x "$driver" ] || { echo "advanced-corpus: $driver is not built" >&2; exit 2; }
for tool in qpdf mutool; do
  command -v "$tool" >/dev/null || { echo "advanced-corpus: $tool is not installed" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One line per file: group rebuilt qpdf_pages mutool_pages check_status
while IFS= read -r -d '' pdf; do
  group=$(dirname "${pdf#"$corpus"/}")
  out=$work/out.pdf
  rm -f "$out"
  rebuilt=0; qpages=0; mpages=0; check=-
  if timeout 120 "$driver" "$pdf" "$out" >/dev/null 2>&1; then
    rebuilt=1
    qpages=$(qpdf --show-npages "$out" 2>/dev/null | head -n 1 | tr -dc '0-9' || true)
    mpages=$(mutool info "$out" 2>/dev/null | sed -n 's/^Pages: \([0-9]*\).*/\1/p' | head -n 1 || true)
    set +e
    qpdf --check "$out" >/dev/null 2>&1
    status=$?
    set -e
    case $status in 0) check=clean ;; 3) check=warnings ;; *) check=errors ;; esac
  fi
  echo "$group ${rebuilt} ${qpages:-0} ${mpages:-0} $check $(basename "$pdf")"
done < <(find "$corpus" -type f -iname '*.pdf' -print0 | sort -z) > "$work/results"

awk '
  function add(g) {
    files[g]++; rebuilt[g] += $2
    if ($3 > 0) qpages[g]++
    if ($4 > 0) mpages[g]++
    if ($5 == "clean") clean[g]++
    if ($5 == "warnings") warn[g]++
  }
  { add($1); add("all") }
  END {
    printf "%-12s %6s %8s %14s %15s %12s %14s\n", "folder", "files", "rebuilt", ">=1 page qpdf", ">=1 page mutool", "check clean", "check warnings"
    for (g in files) if (g != "all")
      printf "%-12s %6d %8d %14d %15d %12d %14d\n", g, files[g], rebuilt[g], qpages[g], mpages[g], clean[g], warn[g]
    printf "%-12s %6d %8d %14d %15d %12d %14d\n", "all", files["all"], rebuilt["all"], qpages["all"], mpages["all"], clean["all"], warn["all"]
  }' "$work/results"
if [ -n "${CORPUS_DETAILS:-}" ]; then
  cp "$work/results" "$CORPUS_DETAILS"
fi
