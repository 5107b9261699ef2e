#!/usr/bin/env bash
# Redraws the wizard's images in res/ (PNG files named by resource id).
# The images are kept in the repository; run this after changing the drawing.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2046
c++ -std=c++20 -O1 -fPIC -o "$work/make-resources" scripts/make-resources.cpp \
  $(pkg-config --cflags --libs Qt6Gui)
QT_QPA_PLATFORM=offscreen "$work/make-resources" res
echo "Images written to res/"
