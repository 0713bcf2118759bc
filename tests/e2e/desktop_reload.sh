#!/usr/bin/env bash
# End-to-end: the opened height picture is followed on disk. Rewritten in
# place or replaced by a rename (as paint programs save), it is read again
# and shown with the camera and view kept; a file that cannot be read yet
# keeps the picture silently and the next change is read; File > "Reload On
# Change" off stops following, and on again reads the current file at once.
#
#   tests/e2e/desktop_reload.sh BUILD_DIR
set -euo pipefail

E2E_NAME=desktop_reload
# shellcheck source=tests/e2e/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"

PIC="$WORK/pics/relief.png"
mkdir -p "$WORK/pics"
make_halves "$WORK/dark-light.png" dark-light
make_halves "$WORK/light-dark.png" light-dark
cp "$WORK/dark-light.png" "$PIC"

start_app -- "$PIC"
size_window 1280 800
xdotool key h
expect_shows "the picture named at start" dark-light
# Move the camera: the reloaded picture must appear where this one is.
# (The program reads the pointer while the button is held: step slowly.)
xdotool mousemove --sync 440 400 mousedown 1
for x in 460 480 500 520 540; do
    sleep 0.2
    xdotool mousemove --sync $x 400
done
sleep 0.3
xdotool mouseup 1
PAN_X=100
expect_shows "the panned picture" dark-light

cat "$WORK/light-dark.png" >"$PIC"
expect_shows "the picture rewritten in place" light-dark
pass "a picture rewritten in place is shown again, the camera kept"

cp "$WORK/dark-light.png" "$WORK/pics/.relief.png.tmp"
mv "$WORK/pics/.relief.png.tmp" "$PIC"
expect_shows "a file renamed over the picture" dark-light
pass "a file renamed over the picture is shown"

N=$(visible '^Kestrum$')
head -c $(($(stat -c %s "$WORK/light-dark.png") / 2)) "$WORK/light-dark.png" >"$PIC"
keeps_showing "a picture cut short" dark-light
visible_is '^Kestrum$' "$N" || fail "a picture cut short showed a message box"
cat "$WORK/light-dark.png" >"$PIC"
expect_shows "the picture completed" light-dark
pass "a picture that cannot be read yet keeps the shown one silently; the next change is read"

# File > Reload On Change (the File menu's last entry) off, then on.
focus_main
menu_keys F10 Up
xdotool key Return
cp "$WORK/dark-light.png" "$PIC"
keeps_showing "a change with Reload On Change off" light-dark
focus_main
menu_keys F10 Up
xdotool key Return
expect_shows "Reload On Change on again" dark-light
pass "Reload On Change off stops following the picture; on again reads it at once"

stop_app
echo "desktop_reload: passed"
