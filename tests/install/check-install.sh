#!/usr/bin/env bash
# Installs a build folder into a scratch root (or reads a .deb made by cpack)
# and checks that the programs, their shared library, the help file, the man
# pages, the desktop entry, the icons and the completion are where a desktop
# looks for them, and that the programs run from there.
#   check-install.sh BUILD_DIR            cmake --install into a scratch DESTDIR
#   check-install.sh --deb PACKAGE.deb    the package's file list, its man pages
#                                         and what lintian finds
#   check-install.sh --package BUILD_DIR  cpack -G DEB, then the same as --deb
# Exit status 77: lintian is not installed (scripts/install-deps.sh).
set -euo pipefail

fail() { echo "check-install: $*" >&2; exit 1; }

# Lintian's warnings that the package keeps, each for the reason given in
# docs/package.md.
noted_warnings=(
  maintscript-calls-ldconfig
)

expected=(
  ./usr/bin/pagewright
  ./usr/bin/pagewright-cli
  ./usr/libexec/pagewright/pagewright
  ./usr/libexec/pagewright/Pagewright.html
  ./usr/lib/pagewright/libpagewright-core.so
  ./usr/share/man/man1/pagewright.1.gz
  ./usr/share/man/man1/pagewright-cli.1.gz
  ./usr/share/doc/pagewright/changelog.gz
  ./usr/share/doc/pagewright/copyright
  ./usr/share/applications/pagewright.desktop
  ./usr/share/icons/hicolor/16x16/apps/pagewright.png
  ./usr/share/icons/hicolor/32x32/apps/pagewright.png
  ./usr/share/icons/hicolor/48x48/apps/pagewright.png
  ./usr/share/icons/hicolor/256x256/apps/pagewright.png
  ./usr/share/bash-completion/completions/pagewright-cli
)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch

if [ "${1:-}" = --package ]; then
  [ -f "${2:-}/CPackConfig.cmake" ] || fail "no build folder given"
  command -v lintian >/dev/null || { echo "check-install: lintian is not installed" >&2; exit 77; }
  mkdir "$scratch/package"
  cpack -G DEB --config "$2/CPackConfig.cmake" -B "$scratch/package" >/dev/null
  set -- --deb "$(ls "$scratch"/package/*.deb)"
fi

if [ "${1:-}" = --deb ]; then
  [ -f "${2:-}" ] || fail "no package given"
  command -v lintian >/dev/null || { echo "check-install: lintian is not installed" >&2; exit 77; }
  findings=$(lintian --no-tag-display-limit "$2" 2>&1 | grep -E '^[EW]: ' || true)
  for tag in "${noted_warnings[@]}"; do
    findings=$(grep -v "^W: [^ ]* $tag " <<<"$findings" || true)
  done
  [ -z "$findings" ] || fail "lintian finds: $findings"
  listing=$(dpkg-deb -c "$2" | awk '{print $6}')
  for file in "${expected[@]}"; do
    grep -qxF "$file" <<<"$listing" || fail "the package lacks $file"
  done
  depends=$(dpkg-deb -f "$2" Depends)
  grep -q libmupdf <<<"$depends" || grep -q libc6 <<<"$depends" || fail "no dependencies were read: '$depends'"
  root=$scratch/root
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
fi

# Both programs run from where they are installed, their shared library
# found through their run path; only that library carries the PDF library
# (its built-in fonts, named inside it).
"$root/usr/bin/pagewright-cli" --version | grep -q '^pagewright-cli ' || fail "the installed tool does not run"
QT_QPA_PLATFORM=offscreen "$root/usr/bin/pagewright" --version | grep -q '^pagewright ' ||
  fail "the installed wizard does not run"
for program in usr/bin/pagewright-cli usr/libexec/pagewright/pagewright; do
  readelf -d "$root/$program" | grep -q 'NEEDED.*\[libpagewright-core\.so\]' || fail "$program does not use the shared library"
  ! grep -qa NimbusSans-Regular "$root/$program" || fail "$program holds a copy of the PDF library"
done
grep -qa NimbusSans-Regular "$root/usr/lib/pagewright/libpagewright-core.so" || fail "the shared library lacks the PDF library"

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
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $page warns: $warnings"
  rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$root/usr/share/man/man1/$page.1.gz" 2>/dev/null | col -b)
  for section in SYNOPSIS 'EXIT STATUS' EXAMPLES FILES; do
    grep -qx "$section" <<<"$rendered" || fail "man $page has no $section"
  done
done

bash -n "$root/usr/share/bash-completion/completions/pagewright-cli" || fail "the completion is not valid bash"
echo "check-install: ok"
