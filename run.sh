#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program's main job: the
# wizard when a display is available, otherwise a repair of a damaged sample
# PDF (made by the project's own generator) with the command-line tool.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x build/app/pagewright ]; then
  exec build/app/pagewright
fi

out=${PAGEWRIGHT_OUT:-out}
mkdir -p "$out"
sample="$out/damaged-sample.pdf"
build/tests/pw-fixture --pages 3 --images 2 --damage blank-xref --damage blank-root-node "$sample"
echo "Damaged sample written to $sample"
if [ -x build/cli/pagewright-cli ]; then
  # The tool prints where the repaired file went ("Repaired: PATH").
  build/cli/pagewright-cli repair "$sample" "$out/repaired-sample.pdf"
else
  echo "The repair tools are not built yet: only the sample was made." >&2
fi
