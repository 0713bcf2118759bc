#!/usr/bin/env bash
# End-to-end test of the colour browser: the real `kestrum --colour-browser`
# on a private Xvfb display, driven with xdotool and checked by pixels of
# screenshots. Modal: the main window is disabled while the browser is open,
# a drag on the red slider that leaves the window changes the current swatch,
# Cancel closes the browser and the main window is enabled again. Modeless:
# the main window stays enabled and Ok closes the browser.
#
#   tests/e2e/colour_browser.sh BUILD_DIR [SOURCE_DIR]
set -euo pipefail

E2E_NAME=colour_browser
# shellcheck source=tests/e2e/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"

TOP=9  # the browser's rollout has no header: its client area starts at y 9

# Dark pixels (below 40 % grey) of the main window's "File" menu label: none
# while the window is disabled (the label is greyed).
menu_dark() {
    convert "$(shot)" -crop 30x14+5+5 +repage -colorspace gray -threshold 40% -format '%[fx:int(w*h*(1-mean)+0.5)]' info:
}
menu_enabled() { [ "$(menu_dark)" -gt 10 ]; }
menu_disabled() { [ "$(menu_dark)" -eq 0 ]; }
# rgb X Y: the colour at a client point of the browser, "r g b"
rgb() { px pixel "$(shot)" $((BX + $1)) $((BY + $2)); }
current() { rgb $((493 + 60)) $((TOP + 205 + 15)); }
saved() { rgb $((365 + 60)) $((TOP + 205 + 15)); }
current_is() { [ "$(current)" = "$1" ]; }
current_red_below() { [ "$(current | cut -d' ' -f1)" -lt "$1" ]; }

open_browser() {  # open_browser ARG: starts the program, sets BX, BY
    "$APP_BIN" "$1" >"$WORK/app.log" 2>&1 &
    APP_PID=$!
    wait_until 20 visible_is '^ZT_ColorBrowser$' 1 || fail "no colour browser window ($1)"
    wait_until 20 visible_is '^Kestrum$' 1 || fail "no main window ($1)"
    local cb
    cb=$(xdotool search --onlyvisible --name '^ZT_ColorBrowser$' | head -1)
    eval "$(xdotool getwindowgeometry --shell "$cb")"
    [ "$WIDTH" -eq 650 ] && [ "$HEIGHT" -eq 300 ] || fail "browser client is ${WIDTH}x${HEIGHT}, not 650x300"
    BX=$X
    BY=$Y
    wait_until 10 current_is "255 127 0" || fail "current swatch is $(current), not orange"
    [ "$(saved)" = "255 127 0" ] || fail "saved swatch is $(saved), not orange"
}

# ---- modal --------------------------------------------------------------------
open_browser --colour-browser=modal
pass "modal browser opens, client 650 x 300, orange swatches"
wait_until 10 menu_disabled || fail "the main window is not disabled while the modal browser is open"
pass "main window disabled"

# Red slider (rollout 365, 20, 256 x 15): press in its middle (0.5), drag
# left out of the window (the press holds the pointer: red goes to 0),
# release outside.
RY=$((BY + TOP + 20 + 7))
xdotool mousemove --sync $((BX + 365 + 128)) $RY mousedown 1
wait_until 10 current_is "127 127 0" || fail "a press in the red slider's middle gave $(current)"
xdotool mousemove --sync $((BX + 365 + 40)) $RY
wait_until 10 current_red_below 60 || fail "the drag did not lower red: $(current)"
xdotool mousemove --sync $((BX - 60)) $RY mouseup 1
wait_until 10 current_is "0 127 0" || fail "dragging out of the window did not take red to 0: $(current)"
[ "$(saved)" = "255 127 0" ] || fail "the saved swatch changed: $(saved)"
# After the release moves over the slider change nothing.
xdotool mousemove --sync $((BX + 365 + 200)) $RY
sleep 0.3
[ "$(current)" = "0 127 0" ] || fail "a move after the release changed the colour: $(current)"
pass "red drag changes the current swatch, keeps the saved one, holds the pointer until the release"

xdotool mousemove --sync $((BX + 550 + 35)) $((BY + TOP + 250 + 10)) click 1
wait_until 10 visible_is '^ZT_ColorBrowser$' 0 || fail "Cancel did not close the browser"
wait_until 10 menu_enabled || fail "the main window is still disabled after Cancel"
kill -0 "$APP_PID" || fail "the program ended with the browser"
pass "Cancel closes the browser, main window enabled again"
kill "$APP_PID"
wait "$APP_PID" 2>/dev/null || true
APP_PID=""

# ---- modeless -----------------------------------------------------------------
open_browser --colour-browser
menu_enabled || fail "the main window is disabled by a modeless browser"
xdotool mousemove --sync $((BX + 470 + 35)) $((BY + TOP + 250 + 10)) click 1
wait_until 10 visible_is '^ZT_ColorBrowser$' 0 || fail "Ok did not close the browser"
kill -0 "$APP_PID" || fail "the program ended with the browser"
pass "modeless browser leaves the main window enabled; Ok closes it"
