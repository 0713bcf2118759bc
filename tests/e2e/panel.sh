#!/usr/bin/env bash
# End-to-end test of the settings panel beside the viewport: the real
# `kestrum` on a private Xvfb display, driven with xdotool; the panel's texts
# are read from screenshots with tesseract, the rest is checked by pixels.
#
#   tests/e2e/panel.sh BUILD_DIR [SOURCE_DIR]
#
# Panel coordinates below are the toolkit's: (0, 0) is the column's top-left
# corner, the rollout headers start at y 9, 191 and 453 while every rollout
# is rolled down and the panel is not scrolled.
set -euo pipefail

E2E_NAME=panel
E2E_TOOLS="tesseract xmessage identify"
# shellcheck source=tests/e2e/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"

# rgb SHOT PANEL_X PANEL_Y: "r g b" of one panel pixel
rgb() { px pixel "$1" $((X0 + $2)) $((TOP + $3)); }
near_grey() {  # near_grey "r g b" V: every channel within 3 of V
    local c
    for c in $1; do [ $((c - $2)) -le 3 ] && [ $((c - $2)) -ge -3 ] || return 1; done
}

START=$SECONDS
start_app
size_window 1280 800
S0=$(settle)

# ---- right after start ----------------------------------------------------------
T0=$(column_text "$S0")
expect_texts "start" "$T0" "RenderSettings" "Resolution(Pixel):512x512" "NormalSettings" "Value:1.000000" \
    "Scale:0.500000" "Radius:0.000074" "Updates" "CurrentVersion:1.0.0.2"
# The selected item's dot is light grey at its default; the others are dark.
# Item i of the 4 x 4 grid over the items area (26, 57) .. (366, 163): the
# dot's centre is 12 pixels right of the cell's left edge, at its middle row.
dot() { rgb "$1" $((26 + 85 * ($2 % 4) + 12)) $((27 + 10 + 20 + (106 * ($2 / 4) / 4 + 106 * ($2 / 4 + 1) / 4) / 2)); }
near_grey "$(dot "$S0" 9)" 224 || fail "512 is not shown selected (dot $(dot "$S0" 9))"
for i in 8 10 11; do near_grey "$(dot "$S0" $i)" 112 || fail "item $i is shown selected (dot $(dot "$S0" $i))"; done
pass "the panel shows its rollouts, 512 x 512 selected and the start values"

# ---- the Scale bar ----------------------------------------------------------------
# Bar at (35, 314) .. (355, 334): press where the value is about 2, drag right.
xdotool mousemove --sync $((X0 + 111)) $((TOP + 324)) mousedown 1
xdotool mousemove --sync $((X0 + 131)) $((TOP + 324))
xdotool mousemove --sync $((X0 + 151)) $((TOP + 324)) mouseup 1
scale_changed() {
    local s
    s=$(settle)
    S1=$s
    SCALE=$(pocr "$s" 100 294 250 20)
    [[ "$SCALE" =~ ^Scale:([0-9]+)\.[0-9]{6}$ ]] && [ "${BASH_REMATCH[1]}" -ge 8 ]
}
wait_until 15 scale_changed || fail "dragging the Scale bar did not raise the Scale text (read '$SCALE')"
P=$((X0 / 3))
[ "$(diffrect "$S0" "$S1" "$P" $((TOP + 150)) "$P" $((VH - 300)))" -gt 2000 ] ||
    fail "the normal map in the viewport did not change with Scale"
[ "$(pocr "$S1" 100 244 250 20)" = "Value:1.000000" ] || fail "the Value text changed with Scale"
pass "a drag on the Scale bar changes the Scale text ($SCALE) and the normal map"

# A drag goes on over the viewport (the column keeps the pointer while the
# button is down) and ends with the release there: the bar stops at its
# minimum and later moves over it change nothing. The panel reads the
# pointer when it handles an event, not where the event happened, so each
# step waits for the previous one's effect.
xdotool mousemove --sync $((X0 + 200)) $((TOP + 324)) mousedown 1
PREV=$SCALE
pressed() { SCALE=$(pocr "$(settle)" 100 294 250 20); [ "$SCALE" != "$PREV" ]; }
wait_until 15 pressed || { xdotool mouseup 1; fail "a press on the Scale bar did not move it"; }
xdotool mousemove --sync $((X0 - 100)) $((TOP + 324))
xdotool mousemove --sync $((X0 - 400)) $((TOP + 324))
scale_at_min() { S1=$(settle); SCALE=$(pocr "$S1" 100 294 250 20); [ "$SCALE" = "Scale:0.500000" ]; }
wait_until 15 scale_at_min || { xdotool mouseup 1; fail "a drag out of the column did not take Scale to its minimum (read '$SCALE')"; }
xdotool mouseup 1
xdotool mousemove --sync $((X0 + 350)) $((TOP + 324))
[ "$(pocr "$(settle)" 100 294 250 20)" = "Scale:0.500000" ] || fail "a move after the release still drags the bar"
pass "a drag that leaves the column keeps going and ends with the release outside"

# ---- the resolution -------------------------------------------------------------------
click_panel 320 123  # "2048": cell (281, 110) .. (366, 136)
res_renamed() { S2=$(settle); [ "$(pocr "$S2" 20 38 350 20)" = "Resolution(Pixel):2048x2048" ]; }
wait_until 20 res_renamed || fail "picking 2048 did not rename the group (read '$(pocr "$S2" 20 38 350 20)')"
near_grey "$(dot "$S2" 9)" 112 || fail "512 still shown selected after picking 2048"
r=($(dot "$S2" 11))
[ "${r[0]}" -ge 240 ] && [ "${r[1]}" -ge 170 ] && [ "${r[1]}" -le 210 ] && [ "${r[2]}" -le 30 ] ||
    fail "2048 is not marked as changed from the default (dot ${r[*]})"
focus_main
xdotool key ctrl+s
wait_until 15 visible_is '^Save As$' 1 || fail "Ctrl+S opened no save dialog"
DLG=$(xdotool search --onlyvisible --name '^Save As$' | head -1)
xdotool windowfocus --sync "$DLG" 2>/dev/null || true
screen_stable >/dev/null
xdotool key ctrl+a
xdotool type --delay 10 "$WORK/normal2048.png"
for _ in 1 2 3; do
    xdotool key Return
    wait_until 2 visible_is '^Save As$' 0 && break  # the first Return may only close a completion
done
wait_until 30 test -s "$WORK/normal2048.png" || fail "the normal map was not saved"
wait_until 10 bash -c "identify '$WORK/normal2048.png' >/dev/null 2>&1" || fail "the saved map is not a picture"
[ "$(identify -format '%wx%h' "$WORK/normal2048.png")" = "2048x2048" ] ||
    fail "the saved map is $(identify -format '%wx%h' "$WORK/normal2048.png"), not 2048x2048"
pass "a click on 2048 renames the group and the saved map is 2048 x 2048"

# ---- rolling up and down -------------------------------------------------------------
SB=$(settle)
click_panel 200 200  # the "Normal Settings" header (191 .. 209)
rolled_up() { S3=$(settle); [ "$(pocr "$S3" 100 211 200 22)" = "Updates" ]; }
wait_until 10 rolled_up || fail "a click on the Normal Settings header did not roll it up"
[[ "$(pocr "$S3" 9 191 370 18)" == "+NormalSettings" ]] || fail "the rolled-up header does not show '+'"
[[ "$(pocr "$S3" 100 294 250 20)" != *Scale* ]] || fail "the rolled-up rollout still shows its controls"
click_panel 200 200
rolled_down() {
    S4=$(settle)
    [ "$(diffrect "$SB" "$S4" "$X0" $((TOP + 209)) 380 $((VH - 209)))" -lt 50 ]
}
wait_until 10 rolled_down || fail "a second click did not roll Normal Settings down again"
pass "a click on a rollout header rolls it up and down"

# ---- covered and resized ---------------------------------------------------------------
xmessage -geometry 420x600+$((X0 - 20))+100 -bg white "covering the panel" &
COVER=$!
covered() { [ "$(visible '^xmessage$')" -ge 1 ] && [ "$(px count "$(shot)" $((X0 + 200)) 300 1 1 white)" -eq 1 ]; }
wait_until 10 covered || { kill $COVER; fail "the cover window did not show"; }
kill $COVER
wait $COVER 2>/dev/null || true
repainted() { S5=$(settle); [ "$(diffrect "$S4" "$S5" "$X0" "$TOP" 400 "$VH")" -lt 50 ]; }
wait_until 10 repainted || fail "the panel was not repainted after being covered"
size_window 1000 560
SR=$(settle)
expect_texts "resized" "$(column_text "$SR")" "RenderSettings" "Resolution(Pixel):2048x2048" "NormalSettings" \
    "Updates"
pass "the panel repaints after being covered and resized"

# ---- the wheel over the panel --------------------------------------------------------------
# 535 pixels of a 670-pixel column: towards the user scrolls 30 pixels down.
xdotool mousemove --sync $((X0 + 200)) $((TOP + 300)) click 5
scrolled() { S6=$(settle); [ "$(diffrect "$S6" "$SR" "$X0" $((TOP + 40)) 380 $((VH - 80)) 0 30)" -lt 50 ]; }
wait_until 10 scrolled || fail "the wheel did not scroll the panel by 30 pixels"
[ "$(diffrect "$S6" "$SR" 0 "$TOP" "$X0" "$VH")" -lt 50 ] || fail "the wheel over the panel changed the viewport"
xdotool click 4
unscrolled() { S7=$(settle); [ "$(diffrect "$S7" "$SR" "$X0" "$TOP" 400 "$VH")" -lt 50 ]; }
wait_until 10 unscrolled || fail "the wheel away from the user did not scroll back"
pass "the wheel over the panel scrolls it and leaves the viewport alone"
stop_app

# ---- HiDPI ------------------------------------------------------------------------------
start_app GDK_SCALE=2
xdotool windowsize "$WIN" 1280 800  # 640 x 400 logical: the column is 800 device pixels wide
hidpi_panel() {
    local s
    s=$(shot)
    TOP=$(px top "$s" 5)
    [ "$TOP" -gt 0 ] && [ "$(px count "$s" 482 $((TOP + 200)) 1 1 panel)" -eq 1 ]
}
wait_until 20 hidpi_panel || fail "HiDPI: the panel was not drawn"
SH=$(settle)
H2=$(((800 - TOP) / 2 * 2))
# Sharp: every logical pixel is a 2 x 2 block of one colour.
CROP=$(crop "$SH" 480 "$TOP" 800 "$H2")
convert "$CROP" -sample 50% -sample 200% "$WORK/blocks.ppm"
[ "$(ae "$CROP" "$WORK/blocks.ppm")" -eq 0 ] || fail "HiDPI: the panel is not drawn in 2 x 2 blocks (blurred)"
expect_texts "HiDPI" "$(ocr "$SH" 480 "$TOP" 776 "$H2" 4 2)" "RenderSettings" "Resolution(Pixel):512x512" \
    "NormalSettings"
stop_app
pass "HiDPI (scale 2): the panel is drawn sharp at twice the size"

# GTK's file chooser may hand its location entry a key event before it is
# realized (WIDGET_REALIZED_FOR_EVENT): tolerated, as in desktop.sh.
if grep -E "runtime error:|AddressSanitizer|CRITICAL" "$WORK/app.log" | grep -v WIDGET_REALIZED_FOR_EVENT | head -5 | grep .; then
    fail "the program reported errors"
fi
echo "panel end-to-end test passed in $((SECONDS - START)) s"
