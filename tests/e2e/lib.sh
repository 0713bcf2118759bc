# Shared start-up and screenshot helpers of the desktop end-to-end scripts
# (sourced, not run): a private Xvfb, the program's window, screenshots
# converted to PPM and read by a small pixel helper, rectangle comparisons
# through ImageMagick, and polling waits with deadlines.
#
#   E2E_NAME=desktop; . tests/e2e/lib.sh "$@"
#
# Uses (and sets): BUILD, APP_BIN, WORK, XVFB_PID, APP_PID, DISPLAY; start_app
# and size_window set WIN, X0, TOP and VH.
# E2E_TOOLS may name more tools the script needs.
BUILD=$(cd "${1:-build}" && pwd)
APP_BIN="$BUILD/kestrum"
[ -x "$APP_BIN" ] || { echo "FAIL: $APP_BIN not built"; exit 1; }
for tool in Xvfb xdotool xprop import convert compare python3 ${E2E_TOOLS:-}; do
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
    if [ -e "$WORK/last.ppm" ]; then
        mkdir -p "$BUILD/e2e-$E2E_NAME" && convert "$WORK/last.ppm" "$BUILD/e2e-$E2E_NAME/last.png" &&
            echo "last screenshot: $BUILD/e2e-$E2E_NAME/last.png" >&2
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
    "red": lambda r, g, b: r >= 170 and g <= 90 and b <= 90,        # the error sign
    "blue": lambda r, g, b: b >= 150 and b >= r + 60 and g <= b,    # the question mark
    "panel": lambda r, g, b: abs(r - 120) <= 3 and abs(g - 120) <= 3 and abs(b - 120) <= 3,
    "notbg": lambda r, g, b: not (abs(r - 64) <= 3 and abs(g - 64) <= 3 and abs(b - 64) <= 3),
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

shot() {  # shot: takes a screenshot, prints the path of its PPM file
    local base
    base=$(mktemp "$WORK/shot.XXXXXX")
    import -window root -depth 8 "$base.ppm"
    ln -sf "$base.ppm" "$WORK/last.ppm"
    echo "$base.ppm"
}
# stable_shot SECONDS PAUSE: screenshots PAUSE seconds apart until two in a
# row are the same; prints the last. Fails (status 1) after SECONDS.
stable_shot() {
    local prev cur end=$((SECONDS + $1))
    prev=$(shot)
    while :; do
        sleep "$2"
        cur=$(shot)
        cmp -s "$prev" "$cur" && break
        if [ $SECONDS -ge $end ]; then
            echo "$cur"
            return 1
        fi
        prev=$cur
    done
    echo "$cur"
}
# settle: the screen once it stopped changing for half a second (a busy
# machine may take that long between a key and the first redraw); fails the
# test when it never does.
settle() { stable_shot 15 0.5 || fail "the viewport never settled"; }
# screen_stable: as settle, but after 10 s it takes the last screenshot.
screen_stable() { stable_shot 10 0.1 || true; }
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

# ---- the program and its settings column ----------------------------------
# ocr SHOT X Y W H [PSM] [SCALE]: the text in a rectangle of device pixels,
# without whitespace. The panel draws light text on darker fills: the picture
# is enlarged, its red channel cut at 67 % (text in the text and focus
# colours stays, frames and fills go) and inverted for the reader.
# SCALE (the desktop's) shrinks the rectangle back to logical pixels first.
ocr() {
    local out
    out=$(mktemp "$WORK/ocr.XXXXXX")
    convert "$1" -crop "${4}x${5}+${2}+${3}" +repage -sample "$((100 / ${7:-1}))%" \
        -channel R -separate +channel -resize 300% -threshold 67% -negate -bordercolor white -border 20 "$out.png"
    tesseract "$out.png" - --psm "${6:-7}" 2>/dev/null | tr -d ' \n\t\f'
}
# the text of a panel rectangle (panel coordinates) in the current layout
pocr() { ocr "$1" $((X0 + $2)) $((TOP + $3)) "$4" "$5" "${6:-7}"; }
# column_text SHOT: everything the column reads (the first 680 rows at most)
column_text() { ocr "$1" "$X0" "$TOP" 388 "$((VH < 680 ? VH : 680))" 4; }
expect_texts() {
    local what=$1 text=$2 t
    shift 2
    for t in "$@"; do
        [[ "$text" == *"$t"* ]] || fail "$what: '$t' not read (read: $text)"
    done
}
click_panel() { xdotool mousemove --sync $((X0 + $1)) $((TOP + $2)) click 1; }
start_app() {  # start_app [ENV=VALUE...] [-- ARG...]: starts the program, sets WIN
    local envs=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        envs+=("$1")
        shift
    done
    [ $# -gt 0 ] && shift
    env "${envs[@]}" "$APP_BIN" "$@" >>"$WORK/app.log" 2>&1 &
    APP_PID=$!
    wait_until 20 visible_is '^Kestrum$' 1 || fail "no window titled Kestrum"
    WIN=$(xdotool search --onlyvisible --name '^Kestrum$' | head -1)
}
stop_app() {
    kill "$APP_PID" 2>/dev/null || true
    wait "$APP_PID" 2>/dev/null || true
    APP_PID=""
}
# size_window W H: sizes the window and waits until the column is drawn at
# its new place; sets X0 (column's left edge), TOP and VH (client height).
size_window() {
    xdotool windowsize "$WIN" "$1" "$2"
    focus_main
    X0=$(($1 - 400))
    panel_drawn() {
        local s
        s=$(shot)
        TOP=$(px top "$s" 5)
        [ "$TOP" -gt 0 ] && [ "$TOP" -lt 80 ] && [ "$(px count "$s" $((X0 + 2)) $((TOP + 100)) 1 1 panel)" -eq 1 ] &&
            [ "$(px count "$s" $((X0 - 1)) $((TOP + 5)) 1 1 bg)" -eq 1 ]
    }
    wait_until 20 panel_drawn || fail "the settings panel was not drawn at x $X0 in a $1 x $2 window"
    VH=$(($2 - TOP))
}

# open_picture PATH: Ctrl+O, the path typed into the open dialog, Return.
# OPEN_GEOM keeps the dialog's place on the screen ("X Y W H"); the times
# the chooser was open are added to $WORK/chooser_times.
open_picture() {
    date +%T.%3N >>"$WORK/chooser_times"
    focus_main
    xdotool key ctrl+o
    wait_until 15 visible_is '^Open$' 1 || fail "Ctrl+O opened no dialog"
    local dlg
    dlg=$(xdotool search --onlyvisible --name '^Open$' | head -1)
    OPEN_GEOM=$(xwininfo -id "$dlg" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
                                           /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }')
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

# expect_clean_exit WHAT: the program ends after WHAT, with exit status 0.
expect_clean_exit() {
    wait_until 15 bash -c "! kill -0 $APP_PID 2>/dev/null" || fail "$1 did not close the program"
    local status=0
    wait "$APP_PID" || status=$?
    APP_PID=""
    [ "$status" -eq 0 ] || fail "the program exited with status $status"
}

# ---- pictures of two halves in the height view ---------------------------------
# make_halves PATH dark-light|light-dark [SIZE]: a grey picture whose left and
# right halves are black and white (or the other way round), SIZE pixels
# square (default 256).
make_halves() {
    local n=${3:-256} left=black right=white
    [ "$2" = light-dark ] && left=white right=black
    convert -size "${n}x${n}" "xc:$left" \( -size "$((n / 2))x${n}" "xc:$right" \) -geometry "+$((n / 2))+0" \
        -composite -type Grayscale "$1"
}
# halves SHOT: "dark-light", "light-dark" or "other", read a quarter of the
# picture's width left and right of its middle. In a 1280 x 800 window the
# height view shows it in the viewport's middle, a third of its height high,
# until the camera moves; PAN_X shifts the middle by that many pixels.
halves() {
    local cy=$(((TOP + 800) / 2)) q=$(((800 - TOP) / 12)) cx=$((440 + ${PAN_X:-0})) l r
    l=$(px pixel "$1" $((cx - q)) "$cy" | cut -d' ' -f1)
    r=$(px pixel "$1" $((cx + q)) "$cy" | cut -d' ' -f1)
    if [ "$l" -lt 40 ] && [ "$r" -gt 215 ]; then
        echo dark-light
    elif [ "$l" -gt 215 ] && [ "$r" -lt 40 ]; then
        echo light-dark
    else
        echo other
    fi
}
shows() { [ "$(halves "$(shot)")" = "$1" ]; }
# expect_shows WHAT dark-light|light-dark: waits up to 20 s for the halves.
expect_shows() { wait_until 20 shows "$2" || fail "$1: the viewport does not show $2 ($(halves "$WORK/last.ppm"))"; }
# keeps_showing WHAT dark-light|light-dark: the halves still show 2.5 s later
# (a reload is on screen well within that).
keeps_showing() {
    sleep 2.5
    shows "$2" || fail "$1: the viewport changed to $(halves "$WORK/last.ppm")"
}
