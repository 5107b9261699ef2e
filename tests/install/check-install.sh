#!/usr/bin/env bash
# Installs a build folder into a scratch root (or reads a .deb made by cpack)
# and checks that the programs, the help file, the man pages, the desktop
# entry, the icons and the completion are where a desktop looks for them.
#   check-install.sh BUILD_DIR          cmake --install into a scratch DESTDIR
#   check-install.sh --deb PACKAGE.deb  the package's file list and its man pages
set -euo pipefail

fail() { echo "check-install: $*" >&2; exit 1; }

expected=(
  ./usr/bin/pagewright
  ./usr/bin/pagewright-cli
  ./usr/libexec/pagewright/pagewright
  ./usr/libexec/pagewright/Pagewright.html
  ./usr/share/man/man1/pagewright.1
  ./usr/share/man/man1/pagewright-cli.1
  ./usr/share/applications/pagewright.desktop
  ./usr/share/icons/hicolor/16x16/apps/pagewright.png
  ./usr/share/icons/hicolor/32x32/apps/pagewright.png
  ./usr/share/icons/hicolor/48x48/apps/pagewright.png
  ./usr/share/icons/hicolor/256x256/apps/pagewright.png
  ./usr/share/bash-completion/completions/pagewright-cli
)

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

if [ "${1:-}" = --deb ]; then
  [ -f "${2:-}" ] || fail "no package given"
  listing=$(dpkg-deb -c "$2" | awk '{print $6}')
  for file in "${expected[@]}"; do
    grep -qxF "$file" <<<"$listing" || fail "the package lacks $file"
  done
  depends=$(dpkg-deb -f "$2" Depends)
  grep -q libmupdf <<<"$depends" || grep -q libc6 <<<"$depends" || fail "no dependencies were read: '$depends'"
  dpkg-deb -x "$2" "$root"
else
  [ -d "${1:-}" ] || fail "no build folder given"
  DESTDIR="$root" cmake --install "$1" --prefix /usr >/dev/null
  for file in "${expected[@]}"; do
    [ -e "$root/$file" ] || fail "not installed: $file"
  done
  # The link in bin reaches the wizard inside the scratch root too.
  [ "$(readlink -f "$root/usr/bin/pagewright")" = "$(readlink -f "$root/usr/libexec/pagewright/pagewright")" ] ||
    fail "usr/bin/pagewright does not lead to the installed wizard"
  "$root/usr/bin/pagewright-cli" --version | grep -q '^pagewright-cli ' || fail "the installed tool does not run"
fi

# Each icon in the folder of its real size.
for size in 16 32 48 256; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/pagewright.png"
  file -b "$icon" | grep -q ", $size x $size," || fail "$icon is $(file -b "$icon")"
done

desktop="$root/usr/share/applications/pagewright.desktop"
grep -qx 'Exec=pagewright %F' "$desktop" || fail "the desktop entry does not hand its files to the wizard"
grep -qx 'MimeType=application/pdf;' "$desktop" || fail "the desktop entry does not offer to open PDF files"
grep -qx 'Icon=pagewright' "$desktop" || fail "the desktop entry names another icon"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "the desktop entry is not valid"
fi

for page in pagewright pagewright-cli; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $page warns: $warnings"
  rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$root/usr/share/man/man1/$page.1" 2>/dev/null | col -b)
  for section in SYNOPSIS 'EXIT STATUS' EXAMPLES FILES; do
    grep -qx "$section" <<<"$rendered" || fail "man $page has no $section"
  done
done

bash -n "$root/usr/share/bash-completion/completions/pagewright-cli" || fail "the completion is not valid bash"
echo "check-install: ok"
