#!/usr/bin/env bash
# The peak of a repair's own memory against GNU time's whole resident set:
# a mapped source's pages count in the resident set (they are the page
# cache's, shared and reclaimable), not in the process's anonymous memory.
# Samples /proc/PID/status every few milliseconds while the repair runs and
# prints, per mode, the highest RssAnon and RssFile seen, and the highest
# sum of both in one sample (what GNU time's maximum resident set counts),
# in MB.
#   bench/own_memory.sh SOURCE.pdf [MODE...]   (modes: standard advanced)
set -euo pipefail
cd "$(dirname "$0")/.."
cli=$PWD/build/cli/pagewright-cli
[ -x "$cli" ] || { echo "own_memory: $cli is not built" >&2; exit 2; }
source=$1; shift
modes=${*:-standard advanced}
out=$(mktemp -d); trap 'rm -rf "$out"' EXIT
for mode in $modes; do
  "$cli" repair --mode "$mode" "$source" "$out/out.pdf" >/dev/null 2>&1 &
  pid=$!; anon=0; file=0; both=0
  while [ -r "/proc/$pid/status" ]; do
    a=0; f=0
    while read -r key value _; do
      case $key in
        RssAnon:) a=$value; [ "$value" -gt "$anon" ] && anon=$value ;;
        RssFile:) f=$value; [ "$value" -gt "$file" ] && file=$value ;;
      esac
    done < "/proc/$pid/status" 2>/dev/null || true
    [ $((a + f)) -gt "$both" ] && both=$((a + f))
    sleep 0.002
  done
  status=0; wait "$pid" || status=$?
  rm -f "$out/out.pdf"
  echo "$mode: own (RssAnon) $((anon / 1024)) MB, mapped file (RssFile) $((file / 1024)) MB," \
    "both at once $((both / 1024)) MB, exit $status"
done
