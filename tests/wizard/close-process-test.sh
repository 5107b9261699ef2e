#!/usr/bin/env bash
# The built wizard as a user meets it, in a process of its own under a
# virtual X server: --help and --version answer on the terminal, a scratch
# folder left by a killed copy goes at start, and Close answered with Yes
# ends the process with status 0 and no scratch folder left.
# Usage: close-process-test.sh PAGEWRIGHT (it starts its own X server).
# Exit 77 (skipped) when xvfb-run or xdotool is missing.
set -euo pipefail
wizard=$1
command -v xdotool >/dev/null && command -v xvfb-run >/dev/null || exit 77

if [ -z "${CLOSE_TEST_UNDER_X:-}" ]; then
  # Without a display: --help and --version need none.
  env -u DISPLAY "$wizard" --help | grep -q '^usage: pagewright '
  env -u DISPLAY "$wizard" --version | grep -qx 'pagewright [0-9.]*'
  CLOSE_TEST_UNDER_X=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

# ctest runs every test on the offscreen platform; this one needs the X server.
export QT_QPA_PLATFORM=xcb

fail() { echo "FAIL: $*" >&2; exit 1; }
# Waits for a condition, giving up only after a long while (a loaded machine
# is slow; the test waits on the event, never on a set time).
wait_for() {
  for _ in $(seq 1200); do
    if eval "$1"; then return 0; fi
    sleep 0.05
  done
  return 1
}

export TMPDIR
TMPDIR=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$TMPDIR"' EXIT
scratch=$TMPDIR/VarkPDFTm3
mkdir -p "$scratch/thumbnails"
echo left > "$scratch/Tmp1.pdf"

"$wizard" nothing-here.pdf 2> "$TMPDIR/stderr" &
pid=$!
wait_for '[ -n "$(xdotool search --onlyvisible --name "^Pagewright v3.0$" 2>/dev/null)" ]' \
  || fail "no wizard window appeared"
page=$(xdotool search --onlyvisible --name "^Pagewright v3.0$" | head -1)
# With no window manager to give it, the page takes the keyboard itself.
wait_for '[ "$(xdotool getwindowfocus 2>/dev/null)" = "$page" ]' || fail "the page does not have the keyboard"
[ ! -e "$scratch" ] || fail "the scratch folder of a killed copy is still there"
grep -q 'nothing-here.pdf: no such file' "$TMPDIR/stderr" || fail "a missing file was not reported"

# The preview's files stand in the scratch folder again.
mkdir -p "$scratch"
echo preview > "$scratch/Tmp2.pdf"

# Close (id 2) stands at 370,248 dialog units, 55 x 18: its centre in pixels.
eval "$(xdotool getwindowgeometry --shell "$page")"
xdotool mousemove $((X + 555 + 41)) $((Y + 403 + 15)) click 1
wait_for '[ "$(xdotool search --onlyvisible --name "^Pagewright v3.0$" 2>/dev/null | wc -l)" -ge 2 ]' \
  || fail "the close question did not appear"
# Enter presses the question's default button, Yes.
xdotool key Return

wait_for '! kill -0 "$pid" 2>/dev/null' || fail "the wizard is still running after Close and Yes"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "the wizard ended with status $status"
[ ! -e "$scratch" ] || fail "the scratch folder is left behind"
echo "closed with status 0, scratch folder removed"
