#!/usr/bin/env bash
# End-to-end test of the desktop program's dialogs, menus and busy feedback as
# a user meets them: the real `kestrum` under a window manager (openbox) on a
# private Xvfb display, driven with xdotool and checked by screenshots, window
# properties, the files written and the cursor the X server shows.
#
#   tests/e2e/desktop_dialogs.sh BUILD_DIR [SOURCE_DIR]
#
set -euo pipefail

E2E_NAME=desktop_dialogs
E2E_TOOLS="openbox xwininfo"
# shellcheck source=tests/e2e/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"
PROBE="$BUILD/tests/kestrum_cursor_probe"
[ -x "$PROBE" ] || fail "$PROBE not built"
# The program and the probe take the watch from the same cursor theme.
export XCURSOR_THEME=Adwaita
EXTRA_PIDS=()  # the window manager and the cursor probe
trap 'for p in "${EXTRA_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done; cleanup' EXIT

openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
EXTRA_PIDS+=($!)
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_until 20 wm_running || fail "openbox did not start: $(cat "$WORK/openbox.log")"

# geom WINDOW: GX, GY, GW, GH = the window's client area on the screen.
geom() {
    eval "$(xwininfo -id "$1" | awk '/Absolute upper-left X/ { print "GX=" $4 } /Absolute upper-left Y/ { print "GY=" $4 }
                                      /Width:/ { print "GW=" $2 } /Height:/ { print "GH=" $2 }')"
}
window_of() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
# icon_pixels TITLE KIND: pixels of KIND (red: the error sign, blue: the
# question mark) in the message box titled TITLE (the newest one).
icon_pixels() {
    local w s
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1)
    geom "$w"
    s=$(screen_stable)
    px count "$s" "$GX" "$GY" "$GW" "$GH" "$2"
}

# ---- pictures -------------------------------------------------------------------
PICS="$WORK/pics"
mkdir -p "$PICS"
# relief.png: an 8192 x 8192 16-bit grey ramp (every row filtered "Up", so
# the file is small and quick to write, and as slow to read as any).
python3 - "$PICS/relief.png" 8192 <<'EOF'
import struct, sys, zlib
path, w = sys.argv[1], int(sys.argv[2])
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
z = zlib.compressobj(1)
parts = [z.compress(b"\0" + b"".join(struct.pack(">H", x * 65535 // (w - 1)) for x in range(w)))]
up = b"\2" + bytes(2 * w)
parts += [z.compress(up) for _ in range(w - 1)]
parts.append(z.flush())
with open(path, "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, w, 16, 0, 0, 0, 0)))
    f.write(chunk(b"IDAT", b"".join(parts)) + chunk(b"IEND", b""))
EOF
printf 'not a picture at all\n' >"$PICS/broken.png"

# ---- start --------------------------------------------------------------------------
START=$SECONDS
"$APP_BIN" >"$WORK/app.log" 2>&1 &
APP_PID=$!
wait_until 20 visible_is '^Kestrum$' 1 || fail "no window titled Kestrum"
WIN=$(window_of '^Kestrum$')
focus_main() { xdotool windowactivate --sync "$WIN" 2>/dev/null || true; }  # a window manager runs
focus_main
geom "$WIN"
MX=$GX MY=$GY
S0=$(screen_stable)
pass "the program runs under openbox"

# ---- menus open with Alt + their first letter -----------------------------------------
# Alt+V, Return: "Height", the Viewport menu's first entry, shows the height alone.
xdotool key alt+v
wait_until 10 screen_differs "$S0" || fail "Alt+V opened no menu"
xdotool key Return
height_alone() { [ "$(diffrect "$(screen_stable)" "$S0" "$MX" $((MY + 40)) 860 600)" -gt 20000 ]; }
wait_until 15 height_alone || fail "Alt+V, Return did not switch to the height view"
focus_main
xdotool key a
back_to_three() { [ "$(diffrect "$(screen_stable)" "$S0" "$MX" $((MY + 40)) 860 600)" -lt 200 ]; }
wait_until 15 back_to_three || fail "key a did not return to the three views"
pass "Alt+V opens the Viewport menu"

# Alt+H, Up, Return: "About", the Help menu's last entry; Escape closes it.
before=$(screen_stable)
xdotool key alt+h
wait_until 10 screen_differs "$before" || fail "Alt+H opened no menu"
xdotool key Up Return
wait_until 15 visible_is '^About Kestrum$' 1 || fail "Alt+H, Up, Return showed no About box"
xdotool windowactivate --sync "$(window_of '^About Kestrum$')" 2>/dev/null || true
xdotool key Escape
wait_until 10 visible_is '^About Kestrum$' 0 || fail "Escape did not close the About box"
pass "Alt+H opens the Help menu; Escape closes the About box"

# ---- open dialog ----------------------------------------------------------------------

# An unreadable picture: an error message box with the error sign.
open_picture "$PICS/broken.png"
wait_until 15 visible_is '^Kestrum$' 2 || fail "an unreadable picture showed no message box"
[ "$(icon_pixels '^Kestrum$' red)" -ge 150 ] || fail "the error message box shows no error sign"
xdotool key Return
wait_until 10 visible_is '^Kestrum$' 1 || fail "the message box did not close"
pass "an error message box shows the error sign"

# ---- busy feedback: the dialog is gone and the watch shows while a large picture loads
xdotool mousemove --sync $((MX + 300)) $((MY + 400))
"$PROBE" 180 --grab "$WORK/first_watch.ppm" watch >"$WORK/cursor.log" 2>&1 &
EXTRA_PIDS+=($!)
wait_until 10 grep -q . "$WORK/cursor.log" || fail "the cursor probe reports nothing"
grep -q '^watch' "$WORK/cursor.log" && fail "the watch shows before any work"
BEFORE_OPEN=$(screen_stable)
LOAD_START=$SECONDS
open_picture "$PICS/relief.png"
wait_until 30 grep -q '^watch' "$WORK/cursor.log" || fail "no watch cursor while the picture loads"
busy_over() { [ "$(tail -1 "$WORK/cursor.log")" != watch ] && grep -q '^watch' "$WORK/cursor.log"; }
wait_until 10 test -s "$WORK/first_watch.ppm" || fail "the probe took no screenshot when the watch showed"
DURING="$WORK/first_watch.ppm"
read -r ox oy ow oh <<<"$OPEN_GEOM"
# When the watch shows, the window already shows the old picture where the
# dialog was (the viewport, below the menu bar, up to the settings column).
vx0=$((ox > MX ? ox : MX)) vy0=$((MY + 40))
vx1=$((ox + ow < MX + 880 ? ox + ow : MX + 880)) vy1=$((oy + oh < 790 ? oy + oh : 790))
left=$(diffrect "$DURING" "$BEFORE_OPEN" "$vx0" "$vy0" $((vx1 - vx0)) $((vy1 - vy0)))
[ "$left" -lt 100 ] || fail "the open dialog is still painted on the window while the picture loads ($left pixels)"
wait_until 180 busy_over || fail "the watch cursor never went away"
# One busy span from the load through the new normal map: no arrow between.
[ "$(grep -c '^watch' "$WORK/cursor.log")" -eq 1 ] ||
    fail "the cursor flickered while busy: $(tr '\n' ' ' <"$WORK/cursor.log")"
AFTER_OPEN=$(screen_stable)
[ "$(diffrect "$AFTER_OPEN" "$BEFORE_OPEN" "$MX" $((MY + 40)) 860 600)" -gt 20000 ] || fail "the large picture is not shown"
pass "Open: the dialog is gone before the work; the watch shows while loading and regenerating ($((SECONDS - LOAD_START)) s)"

# ---- save dialog -------------------------------------------------------------------------
# save_as [TYPE_STEPS] [NAME]: Ctrl+S; TYPE_STEPS > 0 picks the file type that
# many entries below the selected one (BMP), "end" the last type; NAME
# replaces the suggested name; then Return. Leaves SAVE_WIN.
save_as() {
    focus_main
    xdotool key ctrl+s
    wait_until 15 visible_is '^Save As$' 1 || fail "Ctrl+S opened no Save As dialog"
    SAVE_WIN=$(window_of '^Save As$')
    screen_stable >/dev/null
    if [ "${1:-0}" != 0 ]; then
        geom "$SAVE_WIN"
        local before
        before=$(screen_stable)
        xdotool mousemove --sync $((GX + GW - 60)) $((GY + GH - 70)) click 1  # the file type list
        wait_until 5 screen_differs "$before" || fail "the file type list did not open"
        screen_stable >/dev/null
        if [ "$1" = end ]; then
            xdotool key End  # the list may open scrolled: End reaches its last entry wherever it shows
        else
            for _ in $(seq "$1"); do xdotool key Down; done
        fi
        xdotool key Return
        screen_stable >/dev/null
    fi
    xdotool key alt+n  # the name box (it keeps the suggestion)
    if [ -n "${2:-}" ]; then
        xdotool key ctrl+a
        xdotool type --delay 10 "$2"
    fi
    screen_stable >/dev/null
    xdotool key Return
}
saved_and_idle() { [ -f "$1" ] && visible_is '^Save As$' 0 && busy_over; }

# A name no format owns: a message box with the error sign, nothing written.
save_as 0 n6.tga
wait_until 15 visible_is '^Kestrum$' 2 || fail "saving to n6.tga showed no message box"
[ "$(icon_pixels '^Kestrum$' red)" -ge 150 ] || fail "the refusal shows no error sign"
xdotool key Return
wait_until 10 visible_is '^Kestrum$' 1 || fail "the refusal's message box did not close"
[ ! -e "$PICS/n6.tga" ] || fail "n6.tga was written"
# The map stays unsaved: closing asks, with the question mark.
focus_main
xdotool key alt+f Up Up Return
wait_until 15 visible_is '^Kestrum$' 2 || fail "after a refused save, closing asked nothing"
[ "$(icon_pixels '^Kestrum$' blue)" -ge 150 ] || fail "the save question shows no question mark"
xdotool key Escape
wait_until 10 visible_is '^Kestrum$' 1 || fail "Cancel did not close the question"
kill -0 "$APP_PID" 2>/dev/null || fail "Cancel closed the program"
pass "a name no format owns is refused with an error box; the map stays unsaved (question with its icon)"

# Save As starts in the picture's folder with "<name>_normal" of the chosen type.
save_as
wait_until 60 saved_and_idle "$PICS/relief_normal.bmp" || fail "Return in Save As did not write relief_normal.bmp beside the picture"
save_as 2
wait_until 60 saved_and_idle "$PICS/relief_normal.png" || fail "with PNG chosen the suggestion did not become relief_normal.png"
[ "$(head -c 4 "$PICS/relief_normal.png" | tail -c 3)" = PNG ] ||
    fail "relief_normal.png is not a PNG file"
pass "Save As starts beside the picture with relief_normal, its extension following the type"

# A name without extension takes the chosen type's.
save_as 2 n9
wait_until 60 saved_and_idle "$PICS/n9.png" || fail "n9 with PNG chosen was not written as n9.png"
[ ! -e "$PICS/n9.bmp" ] && [ ! -e "$PICS/n9" ] || fail "n9 was written under another name"
pass "a name without extension takes the chosen type's (n9 -> n9.png)"

# The types after the classic ones write what their names say (IHDR bit
# depth and colour type): "PNG 16-bit" 16-bit RGB, the last type, "PNG with
# height in alpha", 8-bit RGBA.
ihdr() { od -An -tu1 -j24 -N2 "$1" | tr -s ' ' | sed 's/^ //'; }
save_as 3 n16
wait_until 60 saved_and_idle "$PICS/n16.png" || fail "n16 with PNG 16-bit chosen was not written as n16.png"
[ "$(ihdr "$PICS/n16.png")" = "16 2" ] || fail "n16.png is not a 16-bit RGB PNG: $(ihdr "$PICS/n16.png")"
save_as end n10
wait_until 60 saved_and_idle "$PICS/n10.png" || fail "n10 with PNG with height in alpha chosen was not written as n10.png"
[ "$(ihdr "$PICS/n10.png")" = "8 6" ] || fail "n10.png is not an 8-bit RGBA PNG: $(ihdr "$PICS/n10.png")"
[ "$(ihdr "$PICS/n9.png")" = "8 2" ] || fail "n9.png (PNG) is not an 8-bit RGB PNG: $(ihdr "$PICS/n9.png")"
pass "PNG 16-bit writes a 16-bit PNG; PNG with height in alpha an RGBA PNG"

# ---- the overwrite question belongs to the Save As dialog and stays on top ---------------
save_as 0 n9.png
wait_until 15 visible_is '^Confirm Save As$' 1 || fail "saving over n9.png asked nothing"
Q=$(window_of '^Confirm Save As$')
[ "$(xprop -id "$Q" WM_TRANSIENT_FOR | grep -o '0x[0-9a-f]*')" = "$(printf '0x%x' "$SAVE_WIN")" ] ||
    fail "the overwrite question is not transient for the Save As dialog"
xprop -id "$Q" _NET_WM_STATE | grep -q _NET_WM_STATE_MODAL || fail "the overwrite question is not modal"
[ "$(icon_pixels '^Confirm Save As$' blue)" -ge 150 ] || fail "the overwrite question shows no question mark"
geom "$SAVE_WIN"
xdotool mousemove --sync $((GX + 60)) $((GY + GH - 150)) click 1  # on the Save As dialog, beside the question
on_top() {
    local top
    top=$(xprop -root _NET_CLIENT_LIST_STACKING | grep -o '0x[0-9a-f]*' | tail -1)
    [ "$top" = "$(printf '0x%x' "$Q")" ]
}
sleep 0.5  # give the window manager the click
on_top || fail "a click on the Save As dialog buried the overwrite question"
visible_is '^Confirm Save As$' 1 || fail "the overwrite question went away"
touch "$WORK/marker"
sleep 0.05
xdotool windowactivate --sync "$Q" 2>/dev/null || true
xdotool key alt+y
wait_until 60 bash -c "[ '$PICS/n9.png' -nt '$WORK/marker' ]" || fail "Yes did not replace n9.png"
wait_until 10 visible_is '^Save As$' 0 || fail "the Save As dialog stayed after Yes"
pass "the overwrite question is transient for Save As, modal, and stays on top of it"

# ---- saved: closing asks nothing (Alt+F, Up, Up, Return is File > Exit) ------------------------
wait_until 60 busy_over || fail "still busy after saving"
focus_main
xdotool key alt+f Up Up Return
expect_clean_exit "Alt+F, Exit (saved map)"
pass "Alt+F opens the File menu; Exit closes a saved map without a question"

if grep -E "runtime error:|AddressSanitizer" "$WORK/app.log" | head -5 | grep .; then
    fail "the sanitizers reported errors"
fi
echo "desktop dialogs end-to-end test passed in $((SECONDS - START)) s"
