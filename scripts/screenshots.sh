#!/usr/bin/env bash
# Takes pictures of every page of the wizard under a virtual X server and
# writes them to docs/screenshots/ (the README shows them). The tour makes
# its own damaged PDF files, previews one, saves it, and builds a list.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j2 --target pw-screenshot-tour
out=docs/screenshots
mkdir -p "$out"
rm -f "$out"/*.png
# A private temp folder: the tour's scratch folder and files stay out of the way.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
TMPDIR="$tmp" xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
  build/tests/wizard/pw-screenshot-tour "$out"
echo "Screenshots written to $out/"
