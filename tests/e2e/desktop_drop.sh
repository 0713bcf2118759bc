#!/usr/bin/env bash
# End-to-end: a picture file dropped onto the window (from a drag source
# speaking the X drag-and-drop protocol, as a file manager does) opens as
# File > Open does: of several addresses the first local file, other
# addresses ignored; a file of no picture type is reported in a message box.
# The dropped picture is then followed on disk.
#
#   tests/e2e/desktop_drop.sh BUILD_DIR
set -euo pipefail

E2E_NAME=desktop_drop
# shellcheck source=tests/e2e/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"
DROP="$BUILD/tests/kestrum_xdnd_drop"
[ -x "$DROP" ] || fail "$DROP not built"

uri() { python3 -c 'import pathlib, sys; print(pathlib.Path(sys.argv[1]).as_uri())' "$1"; }
# drop URI...: drops the list in the middle of the viewport
drop() { "$DROP" "$WIN" 440 400 "$@"; }

make_halves "$WORK/my halves.png" dark-light
make_halves "$WORK/inverse.png" light-dark
echo "no picture" >"$WORK/notes.txt"

start_app
size_window 1280 800
xdotool key h
[ "$(halves "$(settle)")" = other ] || fail "the hemisphere looks like the test pictures"

# A web address first, then two files: the first file opens (its name needs escaping).
drop "https://example.invalid/x.png" "$(uri "$WORK/my halves.png")" "$(uri "$WORK/inverse.png")" ||
    fail "the window did not take the drop"
expect_shows "a drop of several addresses" dark-light
# GTK keeps a 1 x 1 window of the program's name for the transfer: count from here.
N=$(visible '^Kestrum$')
pass "a dropped list opens its first local file"

# Only a web address: nothing happens, no message.
drop "https://example.invalid/y.png" || true
keeps_showing "a dropped web address" dark-light
visible_is '^Kestrum$' "$N" || fail "a dropped web address showed a message box"
pass "a dropped web address is ignored"

# The dropped picture is followed on disk.
cp "$WORK/inverse.png" "$WORK/my halves.png"
expect_shows "the dropped picture rewritten" light-dark
pass "the dropped picture reloads when it changes"

# A file of no picture type: the same error box as the open dialog's load errors.
drop "$(uri "$WORK/notes.txt")" || fail "the window did not take notes.txt"
wait_until 15 visible_is '^Kestrum$' $((N + 1)) || fail "a dropped text file showed no message box"
BOX=$(xdotool search --onlyvisible --name '^Kestrum$' | tail -1)
xdotool windowfocus --sync "$BOX" 2>/dev/null || true
xdotool key Return
wait_until 10 visible_is '^Kestrum$' "$N" || fail "the message box did not close"
shows light-dark || fail "a refused drop changed the picture"
pass "a dropped file of no picture type is reported and the picture stays"

stop_app
echo "desktop_drop: passed"
