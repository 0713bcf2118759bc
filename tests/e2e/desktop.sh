#!/usr/bin/env bash
# End-to-end test of the desktop program: the real `kestrum` on a private
# Xvfb display, driven with xdotool and checked by pixels of screenshots
# (ImageMagick `import`, `convert`).
#
#   tests/e2e/desktop.sh BUILD_DIR [SOURCE_DIR]
#
# Every wait polls with a deadline; nothing relies on a fixed sleep.
set -euo pipefail

BUILD=$(cd "${1:-build}" && pwd)
APP_BIN="$BUILD/kestrum"
[ -x "$APP_BIN" ] || { echo "FAIL: $APP_BIN not built"; exit 1; }
for tool in Xvfb xdotool xprop import convert python3; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool missing (run tools/install-deps)"; exit 1; }
done

WORK=$(mktemp -d)
XVFB_PID=""
APP_PID=""
cleanup() {
    [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    if [ -f "$WORK/last.png" ]; then
        mkdir -p "$BUILD/e2e-desktop" && cp "$WORK/last.png" "$BUILD/e2e-desktop/last.png" &&
            echo "last screenshot: $BUILD/e2e-desktop/last.png" >&2
    fi
    [ -f "$WORK/app.log" ] && grep -v dconf "$WORK/app.log" | tail -20
    exit 1
}
pass() { echo "ok: $* ($(date +%T.%N | cut -c1-12))"; }

# wait_until SECONDS COMMAND...: polls the command every 0.1 s.
wait_until() {
    local limit=$1
    shift
    local end=$((SECONDS + limit))
    until "$@"; do
        [ $SECONDS -lt $end ] || return 1
        sleep 0.1
    done
}

# ---- pixel helper: reads a screenshot converted to PPM -----------------------
cat >"$WORK/px.py" <<'EOF'
import sys

def load(path):
    data = open(path, "rb").read()
    parts, pos = [], 0
    while len(parts) < 4:  # P6, width, height, maxval (no comments from convert)
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        parts.append(data[start:pos])
    w, h = int(parts[1]), int(parts[2])
    return w, h, data[pos + 1:]

def rect(img, x, y, w, h):
    iw, ih, px = img
    for yy in range(y, y + h):
        row = px[(yy * iw + x) * 3:(yy * iw + x + w) * 3]
        for i in range(0, len(row), 3):
            yield row[i], row[i + 1], row[i + 2]

KINDS = {
    "bg": lambda r, g, b: abs(r - 64) <= 3 and abs(g - 64) <= 3 and abs(b - 64) <= 3,
    "white": lambda r, g, b: r >= 245 and g >= 245 and b >= 245,
    "dark": lambda r, g, b: r <= 12 and g <= 12 and b <= 12,
    "gold": lambda r, g, b: r >= 120 and g >= 80 and b + 60 <= r and b + 20 <= g,
    "grey": lambda r, g, b: max(r, g, b) - min(r, g, b) <= 6,
    "bluish": lambda r, g, b: b >= r + 40 and b >= g + 40,
}

cmd, args = sys.argv[1], sys.argv[2:]
if cmd == "pixel":
    img = load(args[0])
    print(*next(rect(img, int(args[1]), int(args[2]), 1, 1)))
elif cmd == "count":  # count FILE x y w h KIND
    img = load(args[0])
    test = KINDS[args[5]]
    print(sum(1 for p in rect(img, *map(int, args[1:5])) if test(*p)))
elif cmd == "diff":  # diff A B x y w h [dx dy]: pixels of A's rect unlike B's shifted rect
    a, b = load(args[0]), load(args[1])
    x, y, w, h = map(int, args[2:6])
    dx, dy = (int(args[6]), int(args[7])) if len(args) > 7 else (0, 0)
    print(sum(1 for p, q in zip(rect(a, x, y, w, h), rect(b, x + dx, y + dy, w, h))
              if max(abs(p[0] - q[0]), abs(p[1] - q[1]), abs(p[2] - q[2])) > 8))
elif cmd == "thinline":  # thinline FILE x0 x1 y: a one-pixel dark line between background pixels
    img = load(args[0])
    x0, x1, y = map(int, args[1:4])
    row = list(rect(img, x0, y, x1 - x0, 1))
    found = any(KINDS["dark"](*row[i]) and KINDS["bg"](*row[i - 1]) and KINDS["bg"](*row[i + 1])
                for i in range(1, len(row) - 1))
    pure = all(KINDS["dark"](*p) or KINDS["bg"](*p) for p in row)
    print(1 if found and pure else 0)
elif cmd == "top":  # top FILE x: first row from the top that shows the viewport background
    img = load(args[0])
    x = int(args[1])
    for yy in range(img[1]):
        if KINDS["bg"](*next(rect(img, x, yy, 1, 1))):
            print(yy)
            break
    else:
        print(-1)
EOF
px() { python3 "$WORK/px.py" "$@"; }

# Whole-area measures through ImageMagick (fast): pixels that differ by more
# than a small fuzz between two pictures' rectangles.
crop() {  # crop PPM X Y W H: prints the path of the cropped copy
    local out
    out=$(mktemp "$WORK/crop.XXXXXX").ppm
    convert "$1" -crop "${4}x${5}+${2}+${3}" +repage "$out"
    echo "$out"
}
ae() { compare -metric AE -fuzz 3% "$1" "$2" null: 2>&1 | cut -d' ' -f1 || true; }
# diffrect A B X Y W H [DX DY]: A's rectangle against B's, B's moved by (DX, DY)
diffrect() {
    ae "$(crop "$1" "$3" "$4" "$5" "$6")" "$(crop "$2" $(($3 + ${7:-0})) $(($4 + ${8:-0})) "$5" "$6")"
}
# solid PPM X Y W H COLOUR: pixels of the rectangle unlike COLOUR
unlike() {
    local ref
    ref=$(mktemp "$WORK/solid.XXXXXX").ppm
    convert -size "${4}x${5}" "xc:$6" "$ref"
    ae "$(crop "$1" "$2" "$3" "$4" "$5")" "$ref"
}
bgcount() { echo $(($4 * $5 - $(unlike "$1" "$2" "$3" "$4" "$5" '#404040'))); }

# ---- display ----------------------------------------------------------------
# Xvfb picks a free display itself and writes its number to fd 3; -noreset
# keeps it from resetting (and refusing connections) when a client leaves.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
display_ready() { [ -s "$WORK/display" ] && kill -0 "$XVFB_PID" 2>/dev/null; }
wait_until 20 display_ready || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
DISPLAY_NUM=$(tr -dc '0-9' <"$WORK/display")
wait_until 10 xdpyinfo -display ":$DISPLAY_NUM" >/dev/null 2>&1 || fail "display :$DISPLAY_NUM does not answer"
export DISPLAY=":$DISPLAY_NUM" NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
export XDG_DATA_HOME="$WORK/data" XDG_CONFIG_HOME="$WORK/config" XDG_CACHE_HOME="$WORK/cache"
unset GDK_BACKEND WAYLAND_DISPLAY  # the program picks X11 itself

shot() {  # shot: takes a screenshot, prints the path of its PPM copy
    local base
    base=$(mktemp "$WORK/shot.XXXXXX")
    import -window root "$base.png"
    convert "$base.png" "$base.ppm"
    cp "$base.png" "$WORK/last.png"
    echo "$base.ppm"
}
# settle: screenshots until two in a row agree on the viewport; prints the last.
settle() {
    local prev cur end=$((SECONDS + 15))
    prev=$(shot)
    while :; do
        sleep 0.15
        cur=$(shot)
        cmp -s "$prev" "$cur" && break
        [ $SECONDS -lt $end ] || fail "the viewport never settled"
        prev=$cur
    done
    echo "$cur"
}
# screen_stable: screenshots until two in a row are the same; prints the last.
screen_stable() {
    local prev cur end=$((SECONDS + 10))
    prev=$(shot)
    while :; do
        sleep 0.1
        cur=$(shot)
        cmp -s "$prev" "$cur" && break
        [ $SECONDS -lt $end ] || break
        prev=$cur
    done
    echo "$cur"
}
screen_differs() { ! cmp -s "$1" "$(shot)"; }
# menu_keys KEY...: presses each key once the screen shows the previous one's
# effect (a menu opening, moving or highlighting an entry).
menu_keys() {
    local before k
    for k in "$@"; do
        before=$(screen_stable)
        xdotool key "$k"
        wait_until 10 screen_differs "$before" || fail "menu key $k changed nothing"
    done
}
visible() { xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l; }
visible_is() { [ "$(visible "$1")" -eq "$2" ]; }
focus_main() { xdotool windowfocus --sync "$WIN" 2>/dev/null || true; }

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
    [ "$(px count "$s" 1000 400 1 1 dark)" -eq 1 ] || return 1
    TOP=$(px top "$s" 5)
    [ "$TOP" -gt 0 ] && [ "$TOP" -lt 80 ] && [ "$(px count "$s" 870 $((TOP + 5)) 1 1 bg)" -eq 1 ]
}
wait_until 20 first_frame || fail "the viewport and the black settings column never showed"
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
[ "$(unlike "$S0" 880 "$TOP" 400 "$VH" black)" -eq 0 ] || fail "the settings column is not black"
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

open_picture() {  # open_picture PATH: Ctrl+O, type the path into the dialog
    date +%T.%3N >>"$WORK/chooser_times"
    focus_main
    xdotool key ctrl+o
    wait_until 15 visible_is '^Open$' 1 || fail "Ctrl+O opened no dialog"
    local dlg
    dlg=$(xdotool search --onlyvisible --name '^Open$' | head -1)
    xdotool windowfocus --sync "$dlg" 2>/dev/null || true
    # Give the chooser time to draw each state before typing into it.
    local before
    before=$(screen_stable)
    xdotool key ctrl+l
    wait_until 3 screen_differs "$before" || true
    screen_stable >/dev/null
    xdotool type --delay 10 "$1"
    # Return may first close the location's completion popup: press again if needed.
    for _ in 1 2 3; do
        xdotool key Return
        if wait_until 4 visible_is '^Open$' 0; then
            date +%T.%3N >>"$WORK/chooser_times"
            return 0
        fi
    done
    fail "the open dialog did not accept $1"
}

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
ask_close() {  # File > Exit from the keyboard: F10 opens File, Up picks its last entry
    focus_main
    menu_keys F10 Up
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
wait_until 15 bash -c "! kill -0 $APP_PID 2>/dev/null" || fail "No did not close the program"
STATUS=0
wait "$APP_PID" || STATUS=$?
APP_PID=""
[ "$STATUS" -eq 0 ] || fail "the program exited with status $STATUS"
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
    [ "$(unlike "$s" 480 "$top" 800 $((800 - top)) black)" -eq 0 ] &&
        [ "$(px count "$s" 479 "$y" 1 1 bg)" -eq 1 ] &&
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
