#!/usr/bin/env bash
# End-to-end: the desktop program opens a height picture named on its
# command line (as the desktop entry's %f passes it): the viewport shows that
# picture; an unreadable one is reported in a message box and the window
# stays. The desktop entry declares the picture types and passes %f.
#
#   tests/e2e/desktop_open.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

E2E_NAME=desktop_open
SRC=$(cd "${2:-.}" && pwd)
# shellcheck source=tests/e2e/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"

# "r g b" of pixel (x, y) of a screenshot.
rgb() { convert "$1" -crop "1x1+$2+$3" -depth 8 rgb:- | od -An -tu1 | tr -s ' ' | sed 's/^ //; s/ $//'; }
start() {  # start ARGS...: the program with ARGS, its window sized 1280 x 800
    "$APP_BIN" "$@" >>"$WORK/app.log" 2>&1 &
    APP_PID=$!
    wait_until 20 visible_is '^Kestrum$' 1 || fail "no window titled Kestrum"
    WIN=$(xdotool search --onlyvisible --name '^Kestrum$' | head -1)
    xdotool windowsize "$WIN" 1280 800
    focus_main
}
stop() {
    kill "$APP_PID" 2>/dev/null || true
    wait "$APP_PID" 2>/dev/null || true
    APP_PID=""
}

# ---- the desktop entry ----------------------------------------------------------
ENTRY="$SRC/app/kestrum.desktop"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$ENTRY" || fail "desktop-file-validate refuses the entry"
fi
grep -q '^Exec=kestrum %f$' "$ENTRY" || fail "the entry does not pass %f"
for t in image/png image/jpeg image/bmp image/tiff image/x-exr; do
    grep -q "^MimeType=.*$t;" "$ENTRY" || fail "the entry does not declare $t"
done
pass "the desktop entry passes %f and declares the picture types"

# ---- a picture on the command line ------------------------------------------------
# Left half black, right half white: the height view shows the two halves.
convert -size 64x64 xc:black \( -size 32x64 xc:white \) -geometry +32+0 -composite "$WORK/halves.png"
start "$WORK/halves.png"
xdotool key h  # the height view, one picture in the middle of the viewport
halves_shown() {
    local s top
    s=$(settle)
    top=$(px top "$s" 5)
    local cy=$(((top + 800) / 2)) cx=440 q=$(((800 - top) / 6))
    L=($(rgb "$s" $((cx - q)) "$cy"))
    R=($(rgb "$s" $((cx + q)) "$cy"))
    [ "${L[0]}" -lt 40 ] && [ "${R[0]}" -gt 215 ]
}
wait_until 30 halves_shown || fail "the picture named on the command line is not shown (left ${L[*]:-?}, right ${R[*]:-?})"
pass "kestrum FILE opens the picture at start (left ${L[*]}, right ${R[*]})"
stop

# ---- an unreadable picture: a message box, the window stays --------------------------
echo "not a picture" >"$WORK/broken.png"
"$APP_BIN" "$WORK/broken.png" >>"$WORK/app.log" 2>&1 &
APP_PID=$!
wait_until 20 visible_is '^Kestrum$' 2 || fail "no message box for an unreadable picture"
grep -q "broken.png" "$WORK/app.log" || fail "the unreadable picture is not named on stderr"
BOX=$(xdotool search --onlyvisible --name '^Kestrum$' | tail -1)
xdotool windowfocus --sync "$BOX" 2>/dev/null || true
xdotool key Return
wait_until 10 visible_is '^Kestrum$' 1 || fail "the message box did not close"
kill -0 "$APP_PID" || fail "the program ended after an unreadable picture"
pass "an unreadable picture on the command line is reported and the window stays"
stop

"$APP_BIN" --help | grep -q "FILE" || fail "--help does not name FILE"
echo "desktop_open: passed"
