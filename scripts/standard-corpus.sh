#!/usr/bin/env bash
# Runs the Standard engine (developer tool pw-standard-repair) on every PDF
# below a folder and counts what comes back: outputs written, outputs with
# at least one page (qpdf --show-npages, and MuPDF's mutool info), and
# outputs that pass `qpdf --check` (clean: exit 0, and with warnings only).
#   scripts/standard-corpus.sh CORPUS_FOLDER [BUILD_FOLDER]
# Per-file results go to standard-corpus.tsv in the current folder.
set -uo pipefail

corpus=${1:?usage: $0 CORPUS_FOLDER [BUILD_FOLDER]}
build=${2:-$(dirname "$0")/../build}
tool="$build/engine_standard/pw-standard-repair"
[ -x "$tool" ] || { echo "build first: $tool is missing" >&2; exit 2; }
[ -d "$corpus" ] || { echo "no such folder: $corpus" >&2; exit 2; }
command -v qpdf >/dev/null || { echo "qpdf is not installed" >&2; exit 2; }
have_mutool=0
command -v mutool >/dev/null && have_mutool=1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
report=standard-corpus.tsv
printf 'file\twritten\tqpdf_pages\tmupdf_pages\tqpdf_check\n' >"$report"

total=0 written=0 paged_qpdf=0 paged_mupdf=0 paged_any=0 clean=0 warned=0
while IFS= read -r -d '' pdf; do
  total=$((total + 1))
  out="$work/out.pdf"
  rm -f "$out"
  qpages=- mpages=- check=-
  if timeout 60 "$tool" "$pdf" "$out" 2>/dev/null && [ -s "$out" ]; then
    written=$((written + 1))
    qpages=$(timeout 60 qpdf --show-npages "$out" 2>/dev/null | head -1)
    [[ "$qpages" =~ ^[0-9]+$ ]] || qpages=0
    if [ $have_mutool -eq 1 ]; then
      mpages=$(timeout 60 mutool info "$out" 2>/dev/null | sed -n 's/^Pages: \([0-9]*\).*/\1/p' | head -1)
      [[ "$mpages" =~ ^[0-9]+$ ]] || mpages=0
    fi
    timeout 60 qpdf --check "$out" >/dev/null 2>&1
    case $? in
      0) check=clean; clean=$((clean + 1)) ;;
      3) check=warnings; warned=$((warned + 1)) ;;
      *) check=errors ;;
    esac
    [ "$qpages" -gt 0 ] && paged_qpdf=$((paged_qpdf + 1))
    [ "$mpages" != - ] && [ "$mpages" -gt 0 ] && paged_mupdf=$((paged_mupdf + 1))
    if [ "$qpages" -gt 0 ] || { [ "$mpages" != - ] && [ "$mpages" -gt 0 ]; }; then
      paged_any=$((paged_any + 1))
    fi
  fi
  printf '%s\t%s\t%s\t%s\t%s\n' "${pdf#"$corpus"/}" "$([ -s "$out" ] && echo yes || echo no)" \
    "$qpages" "$mpages" "$check" >>"$report"
done < <(find "$corpus" -type f -iname '*.pdf' -print0 | sort -z)

echo "files:                         $total"
echo "output written:                $written"
echo "output with >= 1 page (qpdf):  $paged_qpdf"
[ $have_mutool -eq 1 ] && echo "output with >= 1 page (MuPDF): $paged_mupdf"
echo "output with >= 1 page (either): $paged_any"
echo "qpdf --check clean:            $clean"
echo "qpdf --check warnings only:    $warned"
echo "per file: $report"
