#!/usr/bin/env bash
# End-to-end test of the conversion options at the end of the Viewport menu
# ("Keep Picture Size", "Normalize Heights", "Clamp Edges") in the real
# `kestrum` on a private Xvfb display: each entry, picked from the keyboard,
# changes the viewport as it should; a non-square picture is shown with its
# own aspect; the map saved with the options on is the file kestrum-cli
# writes with the matching options, byte for byte.
#
#   tests/e2e/desktop_options.sh BUILD_DIR [SOURCE_DIR]
#
set -euo pipefail

E2E_NAME=desktop_options
# shellcheck source=tests/e2e/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"
CLI="$BUILD/kestrum-cli"
[ -x "$CLI" ] || fail "$CLI not built"
SRC=${2:-$(dirname "${BASH_SOURCE[0]}")/../..}
for PICS in "$SRC/../shared/testdata/heightmaps" "$SRC/../../shared/testdata/heightmaps" ""; do
    [ -d "$PICS" ] && break
done
[ -n "$PICS" ] || { echo "skipped: no shared/testdata/heightmaps beside $SRC"; exit 77; }
BRICKS="$PICS/cc0textures_bricks_depth.png"  # 1024 x 669

# A 48 x 24 left-to-right ramp over the middle half of the grey range: its
# map's pixels are large on the screen, normalising steepens it and clamping
# changes its left and right columns (wrapped, they see the opposite end).
convert -size 24x48 gradient:'gray(75%)-gray(25%)' -rotate 90 -depth 16 "$WORK/ramp.png"

# shaded SHOT: "left top width height" of the picture in the viewport: the
# shaded run of the middle row, then of the column 10 pixels inside its left
# end (left of the caption).
shaded() {
    local x w y h
    read -r x w <<<"$(convert "$1" -crop "${VW}x1+0+$((TOP + VH / 2))" +repage -bordercolor '#404040' -border 1 \
        -trim -format '%X %w' info: | tr -d '+')"
    read -r y h <<<"$(convert "$1" -crop "1x${VH}+$((x - 1 + 10))+$TOP" +repage -bordercolor '#404040' -border 1 \
        -trim -format '%Y %h' info: | tr -d '+')"
    echo $((x - 1)) $((TOP + y - 1)) "$w" "$h"
}
# viewport_menu N: Viewport menu, the N-th entry from its end, Return.
viewport_menu() {
    focus_main
    local keys=(F10 Right) i
    for ((i = 0; i < $1; i++)); do keys+=(Up); done
    menu_keys "${keys[@]}"
    xdotool key Return
}
KEEP=3 NORMALIZE=2 CLAMP=1
# toggled N BEFORE: picks entry N and prints the settled screen once it differs from BEFORE.
toggled() {
    viewport_menu "$1"
    wait_until 20 screen_differs "$2" || fail "Viewport entry $1 from the end changed nothing"
    settle
}

start_app
size_window 1280 800
VW=880
focus_main
xdotool key n
open_picture "$WORK/ramp.png"
focus_main
xdotool key z
S0=$(settle)
read -r _ _ w0 h0 <<<"$(shaded "$S0")"
[ "$w0" -gt 300 ] && [ $((w0 - h0)) -ge -1 ] && [ $((w0 - h0)) -le 1 ] || fail "the square map is shown ${w0} x $h0"

# ---- Keep Picture Size: the 48 x 24 map, shown twice as wide as high ----------------
S1=$(toggled $KEEP "$S0")
read -r x1 y1 w1 h1 <<<"$(shaded "$S1")"
[ "$w1" -eq "$w0" ] && [ $((h1 * 2 - w1)) -ge -2 ] && [ $((h1 * 2 - w1)) -le 2 ] ||
    fail "Keep Picture Size shows the map ${w1} x $h1 (square: $w0)"
pass "Keep Picture Size: the 48 x 24 map is shown ${w1} x $h1, the camera kept"

# ---- Normalize Heights: the ramp steepens, every normal changes -----------------------
S2=$(toggled $NORMALIZE "$S1")
CW=$((w1 / 2)) CH=$((h1 / 2))
[ "$(diffrect "$S2" "$S1" $((x1 + w1 / 4)) $((y1 + h1 / 4)) $CW $CH)" -ge $((CW * CH * 9 / 10)) ] ||
    fail "Normalize Heights left the middle of the map as it was"
pass "Normalize Heights changes the whole map"

# ---- Clamp Edges: only the left and right columns (one map pixel each) change ---------
S3=$(toggled $CLAMP "$S2")
MAPPX=$((w1 / 48))
Y=$((y1 + 2))
inside=$(diffrect "$S3" "$S2" $((x1 + MAPPX + 2)) $Y $((w1 - 2 * MAPPX - 4)) $((h1 - 4)))
left=$(diffrect "$S3" "$S2" $((x1 + 1)) $Y $((MAPPX - 2)) $((h1 - 4)))
right=$(diffrect "$S3" "$S2" $((x1 + w1 - MAPPX + 1)) $Y $((MAPPX - 2)) $((h1 - 4)))
[ "$inside" -eq 0 ] && [ "$left" -ge $(((MAPPX - 2) * (h1 - 4) * 9 / 10)) ] &&
    [ "$right" -ge $(((MAPPX - 2) * (h1 - 4) * 9 / 10)) ] ||
    fail "Clamp Edges changed $left, $inside and $right pixels (left column, inside, right column)"
pass "Clamp Edges changes the border columns only ($left and $right pixels)"
S4=$(toggled $CLAMP "$S3")
[ "$(diffrect "$S4" "$S2" 0 "$TOP" "$VW" "$VH")" -lt 50 ] || fail "Clamp Edges picked again did not wrap again"
viewport_menu $CLAMP
wait_until 20 screen_differs "$S4" || fail "Clamp Edges did not turn on again"
pass "Clamp Edges picked again turns it off and on"

# ---- a real non-square picture with its aspect, saved as kestrum-cli writes it --------
open_picture "$BRICKS"
for mode in n h; do
    focus_main
    xdotool key "$mode"
    s=$(settle)
    read -r _ _ w h <<<"$(shaded "$s")"
    want=$((w * 669 / 1024))
    [ "$w" -eq "$w0" ] && [ $((h - want)) -ge -1 ] && [ $((h - want)) -le 1 ] ||
        fail "view $mode shows the 1024 x 669 bricks ${w} x $h"
done
pass "the 1024 x 669 bricks are shown ${w} x $h, normal map and height view alike"

focus_main
xdotool key ctrl+s
wait_until 15 visible_is '^Save As$' 1 || fail "Ctrl+S opened no Save As dialog"
xdotool windowfocus --sync "$(xdotool search --onlyvisible --name '^Save As$' | head -1)" 2>/dev/null || true
screen_stable >/dev/null
xdotool key alt+n ctrl+a
xdotool type --delay 10 "$WORK/bricks_desktop.png"
screen_stable >/dev/null
xdotool key Return
wait_until 60 bash -c "[ -s '$WORK/bricks_desktop.png' ] && ! xdotool search --onlyvisible --name '^Save As\$' >/dev/null" ||
    fail "Save As did not write bricks_desktop.png"
"$CLI" "$BRICKS" -o "$WORK/bricks_cli.png" --size source --normalize --edges clamp || fail "kestrum-cli failed"
cmp -s "$WORK/bricks_desktop.png" "$WORK/bricks_cli.png" ||
    fail "the saved map differs from kestrum-cli --size source --normalize --edges clamp"
pass "the saved map is kestrum-cli's with --size source --normalize --edges clamp, byte for byte"

stop_app
echo "desktop options end-to-end test passed"
