#!/usr/bin/env bash
# End-to-end test of the desktop program: the real `kestrum` on a private
# Xvfb display, driven with xdotool and checked by pixels of screenshots
# (ImageMagick `import`, `convert`).
#
#   tests/e2e/desktop.sh BUILD_DIR [SOURCE_DIR]
#
# Every wait polls with a deadline; nothing relies on a fixed sleep.
set -euo pipefail

E2E_NAME=desktop
# shellcheck source=tests/e2e/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"

# ---- start ------------------------------------------------------------------
START=$SECONDS
"$APP_BIN" >"$WORK/app.log" 2>&1 &
APP_PID=$!
wait_until 20 visible_is '^Kestrum$' 1 || fail "no window titled Kestrum"
WIN=$(xdotool search --onlyvisible --name '^Kestrum$' | head -1)
[ "$(xdotool getwindowname "$WIN")" = "Kestrum" ] || fail "title is not Kestrum"
xprop -id "$WIN" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_HORZ || fail "the window does not ask to open maximised"
pass "window \"Kestrum\" opens and asks to be maximised"

# Restored size (no window manager here to maximise it): the client area
# below the menu bar is 784 x 561.
restored_frame() {
    local s top
    s=$(shot)
    top=$(px top "$s" 5)
    eval "$(xdotool getwindowgeometry --shell "$WIN")"
    [ "$top" -gt 0 ] && [ "$WIDTH" -eq 784 ] && [ $((HEIGHT - top)) -eq 561 ]
}
wait_until 20 restored_frame || fail "the restored client area is not 784 x 561 below the menu"
pass "restored client area 784 x 561"

# Size the window as a maximised one would be.
xdotool windowsize "$WIN" 1280 800
focus_main
VW=880  # viewport: the window width less the 400-pixel settings column
TOP=0 VH=800
first_frame() {
    local s
    s=$(shot)
    [ "$(px count "$s" 1000 400 1 1 bg)" -eq 0 ] || return 1
    TOP=$(px top "$s" 5)
    [ "$TOP" -gt 0 ] && [ "$TOP" -lt 80 ] && [ "$(px count "$s" 870 $((TOP + 5)) 1 1 bg)" -eq 1 ]
}
wait_until 20 first_frame || fail "the viewport and the settings column never showed"
VH=$((800 - TOP))
S0=$(settle)
# Default scene: three panels with captions; height grey, normal bluish, material gold.
P=$((VW / 3))
MID=$((TOP + VH / 2))
[ "$(px count "$S0" $((P / 2 - 40)) $((MID - 40)) 80 80 grey)" -ge 6000 ] || fail "left panel is not the grey height"
[ "$(px count "$S0" $((P + P / 2 - 40)) $((MID - 40)) 80 80 bluish)" -ge 500 ] || fail "middle panel is not a normal map"
[ "$(px count "$S0" $((2 * P + P / 2 - 60)) $((MID - 60)) 120 120 gold)" -ge 2000 ] || fail "right panel is not gold material"
for i in 0 1 2; do  # a caption above each picture
    [ "$(px count "$S0" $((i * P + 20)) $((TOP + 10)) $((P - 40)) 60 bg)" -lt $(((P - 40) * 60 - 100)) ] ||
        fail "panel $i has no caption"
done
# The viewport ends where the 400-pixel settings column begins.
[ "$(px count "$S0" 879 $((TOP + 5)) 1 1 bg)" -eq 1 ] && [ "$(px count "$S0" 880 $((TOP + 5)) 1 1 notbg)" -eq 1 ] ||
    fail "the viewport does not end at the settings column"
pass "default scene: three panels with captions, gold material on the right"

# ---- view keys --------------------------------------------------------------
CX=$((VW / 2))
key_view() {  # key_view KEY KIND MIN: the viewport's middle shows KIND
    focus_main
    xdotool key "$1"
    local s
    s=$(settle)
    [ "$(px count "$s" $((CX - 40)) $((MID - 40)) 80 80 "$2")" -ge "$3" ] || fail "key $1 did not show the $2 view"
    [ "$(diffrect "$s" "$S0" 0 "$TOP" "$VW" "$VH")" -gt 1000 ] || fail "key $1 changed nothing"
    echo "$s"
}
key_view n bluish 500 >/dev/null
key_view m gold 2000 >/dev/null
SH=$(key_view h grey 6000)
focus_main
xdotool key a
SA=$(settle)
[ "$(diffrect "$SA" "$S0" 0 "$TOP" "$VW" "$VH")" -lt 50 ] || fail "key a did not return to the three panels"
pass "keys n, m, h, a switch the views"

focus_main
xdotool key h
SH=$(settle)
BG_BEFORE=$(bgcount "$SH" 0 "$TOP" "$VW" "$VH")
xdotool key t
ST=$(settle)
BG_TILED=$(bgcount "$ST" 0 "$TOP" "$VW" "$VH")
[ "$BG_TILED" -lt $((BG_BEFORE * 8 / 10)) ] || fail "tiling did not fill the viewport ($BG_BEFORE -> $BG_TILED)"
xdotool key t
SU=$(settle)
[ "$(diffrect "$SU" "$SH" 0 "$TOP" "$VW" "$VH")" -lt 50 ] || fail "t again did not untile"
pass "t tiles and untiles"

# ---- pan and zoom -------------------------------------------------------------
# The press is handled when the program gets to it: nudge the pointer until
# the picture starts to follow, then drag a known distance.
moved_by() {  # moved_by BEFORE DX DY: the viewport now shows BEFORE moved by (DX, DY)
    local s
    s=$(shot)
    [ "$(diffrect "$1" "$s" 200 $((TOP + 200)) 400 300 "$2" "$3")" -lt 30 ]
}
PX=$((CX - 100)) PY=$((MID - 50))
xdotool mousemove --sync $PX $PY mousedown 1
following=0
for _ in $(seq 1 40); do
    PX=$((PX + 2)) PY=$((PY + 1))
    xdotool mousemove --sync $PX $PY
    if [ "$(diffrect "$SU" "$(shot)" 200 $((TOP + 200)) 400 300)" -gt 300 ]; then
        following=1
        break
    fi
done
[ $following -eq 1 ] || { xdotool mouseup 1; fail "the picture does not follow a left drag"; }
S1=$(settle)
xdotool mousemove --sync $((PX + 30)) $((PY + 20))
xdotool mousemove --sync $((PX + 60)) $((PY + 40))
wait_until 10 moved_by "$S1" 60 40 || { xdotool mouseup 1; fail "left drag did not pan with the mouse"; }
xdotool mouseup 1
SP=$(settle)
moved_by "$S1" 60 40 || fail "the picture moved after the release"
pass "left drag pans the picture pixel for pixel"

NB=$(bgcount "$SP" 0 "$TOP" "$VW" "$VH")
xdotool mousemove --sync $((CX + 60)) $((MID + 40)) click 4
SZ=$(settle)
NZ=$(bgcount "$SZ" 0 "$TOP" "$VW" "$VH")
# One notch away from the user magnifies by 1 / 0.88: the picture's area grows ~29 %.
PIC_B=$((VW * VH - NB)) PIC_Z=$((VW * VH - NZ))
[ $((PIC_Z * 100)) -ge $((PIC_B * 115)) ] || fail "wheel did not zoom in ($PIC_B -> $PIC_Z)"
xdotool click 5
SZ2=$(settle)
PIC_Z2=$((VW * VH - $(bgcount "$SZ2" 0 "$TOP" "$VW" "$VH")))
[ $((PIC_Z2 * 100)) -le $((PIC_Z * 85)) ] || fail "wheel towards the user did not zoom out ($PIC_Z -> $PIC_Z2)"
pass "wheel zooms in and out"

# Right drag: moving down magnifies about the press, and the cursor is put
# back after every step. Move down further each time (the press may be
# handled after the first move), then wait for the put-back before releasing.
RX=$((CX + 60)) RY=$((MID - 60))
xdotool mousemove --sync $RX $RY
SR0=$(settle)
PIC_R0=$((VW * VH - $(bgcount "$SR0" 0 "$TOP" "$VW" "$VH")))
xdotool mousedown 3
zoomed=0 TY=$RY
for _ in $(seq 1 40); do
    TY=$((TY + 3))
    xdotool mousemove $RX $TY
    if [ "$(diffrect "$SR0" "$(shot)" 0 "$TOP" "$VW" "$VH")" -gt 1000 ]; then
        zoomed=1
        break
    fi
done
[ $zoomed -eq 1 ] || { xdotool mouseup 3; fail "the picture does not change on a right drag"; }
cursor_back() {
    eval "$(xdotool getmouselocation --shell)"
    [ "$X" -eq "$RX" ] && [ "$Y" -lt "$TY" ]
}
wait_until 10 cursor_back || { xdotool mouseup 3; fail "the right drag did not put the cursor back"; }
xdotool mouseup 3
SR=$(settle)
PIC_R=$((VW * VH - $(bgcount "$SR" 0 "$TOP" "$VW" "$VH")))
[ $((PIC_R * 100)) -ge $((PIC_R0 * 105)) ] || fail "a right drag down did not magnify ($PIC_R0 -> $PIC_R)"
pass "right drag down magnifies and puts the cursor back"

# ---- open pictures ------------------------------------------------------------
convert -size 256x256 xc:white \( -size 256x128 xc:black \) -gravity south -composite "$WORK/stripes.png"
printf 'not a picture at all\n' >"$WORK/broken.png"


open_picture "$WORK/stripes.png"
focus_main
xdotool key z  # fit: the picture centred, 1 / 1.3 of the viewport height
SO=$(settle)
[ "$(px count "$SO" $((CX - 20)) $((MID - 150)) 40 40 white)" -ge 1500 ] || fail "opened picture: top half not white"
[ "$(px count "$SO" $((CX - 20)) $((MID + 110)) 40 40 dark)" -ge 1500 ] || fail "opened picture: bottom half not black"
pass "Ctrl+O opens a picture typed into the dialog and the viewport shows it"

open_picture "$WORK/broken.png"
wait_until 15 visible_is '^Kestrum$' 2 || fail "an unreadable picture showed no message box"
xdotool key Return
wait_until 10 visible_is '^Kestrum$' 1 || fail "the message box did not close"
kill -0 "$APP_PID" 2>/dev/null || fail "the program ended after an unreadable picture"
focus_main
xdotool key n
# The normal map is generated first: poll until it shows (slow builds take seconds).
normal_shown() {
    local s
    s=$(settle)
    [ "$(px count "$s" $((CX - 40)) $((MID - 40)) 80 80 bluish)" -ge 100 ] ||
        [ "$(diffrect "$s" "$SO" 0 "$TOP" "$VW" "$VH")" -gt 1000 ]
}
wait_until 30 normal_shown || fail "the program stopped answering keys"
pass "an unreadable picture shows a message box and the program keeps running"

# ---- About box ------------------------------------------------------------------
focus_main
menu_keys F10 Right Right Up  # File; Right twice: Help; Up: its last entry, About
xdotool key Return
wait_until 15 visible_is '^About Kestrum$' 1 || fail "Help > About showed no About box"
ABOUT=$(xdotool search --onlyvisible --name '^About Kestrum$' | head -1)
eval "$(xdotool getwindowgeometry --shell "$ABOUT")"
[ "$WIDTH" -eq 684 ] && [ "$HEIGHT" -eq 391 ] || fail "About box is ${WIDTH}x$HEIGHT, not 684x391"
wait_until 10 bash -c "[ \"\$(python3 '$WORK/px.py' count \"\$(f=\$(mktemp '$WORK/a.XXXXXX'); import -window root \$f.png; convert \$f.png \$f.ppm; echo \$f.ppm)\" $((X + 22)) $((Y + 30)) 150 150 bluish)\" -ge 2000 ]" ||
    fail "the About box shows no logo"
xdotool mousemove --sync $((X + 577 + 45)) $((Y + 341 + 25)) click 1  # "Ok"
wait_until 10 visible_is '^About Kestrum$' 0 || fail "Ok did not close the About box"
pass "the About box opens from the Help menu with its logo and closes with Ok"

# ---- closing ------------------------------------------------------------------
ask_close() {  # File > Exit from the keyboard: F10 opens File, Up Up picks Exit above "Reload On Change"
    focus_main
    menu_keys F10 Up Up
    xdotool key Return
    wait_until 15 visible_is '^Kestrum$' 2 || fail "closing asked no question"
}
ask_close
xdotool key Escape
wait_until 10 visible_is '^Kestrum$' 1 || fail "Cancel did not close the question"
sleep 0.5
kill -0 "$APP_PID" 2>/dev/null || fail "Cancel closed the program"
pass "closing asks the save question; Cancel keeps the program open"

ask_close
xdotool key alt+n
expect_clean_exit "No"
pass "No closes the program (exit status 0)"

# ---- HiDPI: a window scale of 2 copies the picture 1:1 onto device pixels -------
GDK_SCALE=2 "$APP_BIN" >>"$WORK/app.log" 2>&1 &
APP_PID=$!
wait_until 20 visible_is '^Kestrum$' 1 || fail "HiDPI: no window"
WIN=$(xdotool search --onlyvisible --name '^Kestrum$' | head -1)
xdotool windowsize "$WIN" 1280 800  # 640 x 400 logical pixels
# Device pixels: the settings column is 800 wide, the viewport 480, and the
# renderer's one-pixel panel dividers stay one pixel wide and unblurred.
hidpi_frame() {
    local s top
    s=$(shot)
    top=$(px top "$s" 5)
    [ "$top" -gt 0 ] || return 1
    local y=$((top + (800 - top) * 9 / 10))
    [ "$(px count "$s" 480 "$y" 1 1 notbg)" -eq 1 ] && [ "$(px count "$s" 479 "$y" 1 1 bg)" -eq 1 ] &&
        [ "$(px thinline "$s" 150 170 "$y")" -eq 1 ] && [ "$(px thinline "$s" 310 330 "$y")" -eq 1 ]
}
wait_until 20 hidpi_frame || fail "HiDPI: the viewport is not drawn 1:1 in device pixels"
kill "$APP_PID"
wait "$APP_PID" 2>/dev/null || true
APP_PID=""
pass "HiDPI (scale 2): the viewport is drawn sharp in device pixels"

# GTK's own file chooser sometimes hands a synthetic key release to its
# location entry before realizing it ("gtk_widget_event: assertion
# 'WIDGET_REALIZED_FOR_EVENT ...'", inside gtk_dialog_run of the chooser).
# That one is tolerated while a chooser is open; any other critical fails.
critical_outside_chooser() {
    local line t
    while IFS= read -r line; do
        t=$(sed -n 's/.*CRITICAL \*\*: \([0-9:.]*\):.*/\1/p' <<<"$line")
        if [[ "$line" == *WIDGET_REALIZED_FOR_EVENT* ]] &&
            awk -v t="$t" 'NR % 2 == 1 { s = $1 } NR % 2 == 0 && t >= s && t <= $1 { f = 1 } END { exit !f }' \
                "$WORK/chooser_times"; then
            continue
        fi
        echo "$line"
    done < <(grep "CRITICAL" "$WORK/app.log" || true)
}
if grep -E "runtime error:|AddressSanitizer" "$WORK/app.log" | head -5 | grep .; then
    fail "the sanitizers reported errors"
fi
BAD=$(critical_outside_chooser)
[ -z "$BAD" ] || { echo "$BAD" | head -5; fail "GTK reported critical errors"; }
echo "desktop end-to-end test passed in $((SECONDS - START)) s"
