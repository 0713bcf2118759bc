#!/usr/bin/env bash
# End-to-end: the command-line converter on the built-in hemisphere and on real
# picture files, its option checks, exit statuses and error messages, and the
# viewport preview picture.
# Usage: cli.sh BUILD_DIR SOURCE_DIR
set -u
. "$(dirname "$0")/cli_common.bash" "$1"

# "r g b" of pixel (x, y) of a picture file, top row first.
pix() { convert "$1" -crop "1x1+$2+$3" -depth 8 rgb:- | od -An -tu1 | tr -s ' ' | sed 's/^ //; s/ $//'; }
size() { identify -format '%wx%h' "$1" 2>/dev/null; }
colours() { identify -format '%k' "$1" 2>/dev/null; }

# near "r g b" "R G B" tolerance: every channel within the tolerance.
near() {
  local a=($1) b=($2) i
  [ ${#a[@]} -eq 3 ] || return 1
  for i in 0 1 2; do
    local d=$((a[i] - b[i]))
    [ ${d#-} -le "$3" ] || return 1
  done
}
expect_pix() {  # file x y "r g b" tolerance what
  local got
  got=$(pix "$1" "$2" "$3")
  if near "$got" "$4" "$5"; then pass "$6 ($got)"; else fail "$6: pixel ($2, $3) is '$got', expected '$4' +-$5"; fi
}
expect_stderr() {  # pattern what
  if grep -q -- "$1" "$T/stderr"; then pass "$2"; else fail "$2: stderr '$(cat "$T/stderr")' lacks '$1'"; fi
}
expect_absent() {
  if [ -e "$1" ]; then fail "$2: $1 exists"; else pass "$2"; fi
}

[ -x "$CLI" ] || { echo "FAIL: $CLI not built"; exit 1; }

# ---- help and version ------------------------------------------------------------
run 0 "--version" -- --version
VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$BUILD/CMakeCache.txt")
[ -n "$VERSION" ] && [ "$(cat "$T/stdout")" = "$VERSION" ] && pass "version text" || fail "version text: '$(cat "$T/stdout")'"
run 0 "--help" -- --help
grep -q -- "--preview-out" "$T/stdout" && grep -q -- "--resolution" "$T/stdout" && pass "help text" ||
  fail "help text lacks the options"

# ---- the built-in hemisphere with the settings panel's start values ---------------
run 0 "hemisphere" -- -o "$T/normal.png"
[ "$(size "$T/normal.png")" = "512x512" ] && pass "default resolution 512" || fail "size $(size "$T/normal.png")"
expect_pix "$T/normal.png" 0 0 "127 127 255" 0 "flat corner"
expect_pix "$T/normal.png" 511 511 "127 127 255" 0 "flat corner (opposite)"
expect_pix "$T/normal.png" 256 256 "127 127 255" 2 "hemisphere top is flat"
# Normals face away from the centre: X to the right, Y up the picture.
r=($(pix "$T/normal.png" 400 256)); [ "${r[0]}" -gt 160 ] && pass "right side faces right" || fail "right side ${r[*]}"
r=($(pix "$T/normal.png" 112 256)); [ "${r[0]}" -lt 96 ] && pass "left side faces left" || fail "left side ${r[*]}"
r=($(pix "$T/normal.png" 256 112)); [ "${r[1]}" -gt 160 ] && pass "top side faces up" || fail "top side ${r[*]}"
r=($(pix "$T/normal.png" 256 400)); [ "${r[1]}" -lt 96 ] && pass "bottom side faces down" || fail "bottom side ${r[*]}"

run 0 "resolution 6, jpeg" -- -o "$T/small.jpg" --resolution 6
[ "$(size "$T/small.jpg")" = "64x64" ] && pass "64 x 64 jpeg" || fail "jpeg size $(size "$T/small.jpg")"
run 0 "bmp with --opt=value" -- -o "$T/tiny.bmp" --resolution=0
[ "$(size "$T/tiny.bmp")" = "1x1" ] && pass "1 x 1 bmp" || fail "bmp size $(size "$T/tiny.bmp")"
run 0 "zero height" -- -o "$T/flat.png" --value 0 --resolution 5
[ "$(colours "$T/flat.png")" = "1" ] && pass "zero height gives one colour" || fail "zero height: $(colours "$T/flat.png") colours"
expect_pix "$T/flat.png" 7 9 "127 127 255" 0 "zero height is flat"

# ---- a real height picture ----------------------------------------------------------
# 64 x 96, black at the top, white at the bottom: the height rises towards the
# bottom of the picture, so the surface faces up it.
convert -size 64x96 gradient:black-white -depth 8 "$T/ramp.png"
[ "$(size "$T/ramp.png")" = "64x96" ] || fail "fixture size $(size "$T/ramp.png")"
run 0 "png height picture" -- "$T/ramp.png" -o "$T/ramp-normal.png" --resolution 7 --scale 0
[ "$(size "$T/ramp-normal.png")" = "128x128" ] && pass "square map from a 64 x 96 picture" ||
  fail "ramp size $(size "$T/ramp-normal.png")"
r=($(pix "$T/ramp-normal.png" 64 64))
if [ "${r[1]}" -gt 140 ] && [ "${r[0]}" -ge 126 ] && [ "${r[0]}" -le 128 ]; then
  pass "height rising down the picture faces up (${r[*]})"
else fail "ramp normal ${r[*]}"; fi
convert "$T/ramp.png" -quality 95 "$T/ramp.jpg"
# File names are bytes: a Latin-1 name (not UTF-8) is read and written as it stands.
LATIN1_IN="$T/$(printf 'h\366he')".png
LATIN1_OUT="$T/$(printf 'normal-\351')".png
cp "$T/ramp.png" "$LATIN1_IN"
run 0 "Latin-1 file names" -- "$LATIN1_IN" -o "$LATIN1_OUT" --resolution 5
[ "$(size "$LATIN1_OUT")" = "32x32" ] && pass "written under its own name" || fail "no $LATIN1_OUT"
run 0 "jpeg height picture" -- "$T/ramp.jpg" -o "$T/ramp-jpg.png" --resolution 7 --scale 0
r=($(pix "$T/ramp-jpg.png" 64 64)); [ "${r[1]}" -gt 140 ] && pass "jpeg input converts" || fail "jpeg input ${r[*]}"

# ---- bad usage: exit 2, nothing written ---------------------------------------------
run 2 "unknown option" -- -o "$T/u1.png" --frobnicate
expect_stderr "frobnicate" "unknown option named"
expect_absent "$T/u1.png" "no output after an unknown option"
run 2 "value out of range" -- -o "$T/u2.png" --value 1.5
expect_stderr "value" "range error names the option"
run 2 "radius below range" -- -o "$T/u2.png" --radius 0
run 2 "scale not a number" -- -o "$T/u2.png" --scale abc
run 2 "resolution out of range" -- -o "$T/u2.png" --resolution 14
expect_absent "$T/u2.png" "no output after a range error"
run 2 "missing -o" -- "$T/ramp.png"
run 2 "option without value" -- -o
run 2 "two inputs" -- "$T/ramp.png" "$T/ramp.jpg" -o "$T/u3.png"
run 2 "unwritable extension" -- -o "$T/u3.tif"
expect_absent "$T/u3.png" "no output after bad usage"
expect_absent "$T/u3.tif" "no tif output"

# ---- read and write failures: exit 1, clear message, nothing written -----------------
run 1 "missing input" -- "$T/nothere.png" -o "$T/f1.png"
expect_stderr "nothere.png" "missing input named"
expect_absent "$T/f1.png" "no output after a missing input"
head -c 100 "$T/ramp.png" >"$T/cut.png"
run 1 "truncated png" -- "$T/cut.png" -o "$T/f2.png"
expect_stderr "cut.png" "truncated input named"
expect_absent "$T/f2.png" "no output after a truncated input"
echo "not a picture" >"$T/text.bmp"
run 1 "text file named .bmp" -- "$T/text.bmp" -o "$T/f3.png"
expect_absent "$T/f3.png" "no output after a non-picture"
run 1 "unreadable picture type" -- "$T/ramp.gif" -o "$T/f4.png"
expect_stderr "ramp.gif" "picture type error names the file"
echo "keep" >"$T/old.png"
run 1 "failed read keeps an existing output" -- "$T/nothere.png" -o "$T/old.png"
[ "$(cat "$T/old.png")" = "keep" ] && pass "existing output untouched" || fail "existing output changed"
run 1 "picture over the memory budget" -- "$T/ramp.png" -o "$T/f5.png" --memory-budget 64K
expect_stderr "ramp.png: a .* picture needs .* over the memory budget of 64.0 KiB" "budget refusal names file, size and budget"
expect_absent "$T/f5.png" "no output over the memory budget"
KESTRUM_MEMORY_BUDGET=64K run 1 "memory budget from the environment" -- "$T/ramp.png" -o "$T/f5.png"
expect_stderr "memory budget" "environment budget applies"
run 2 "bad memory budget" -- "$T/ramp.png" -o "$T/f5.png" --memory-budget lots
[ "$(wc -l <"$T/stderr")" -le 2 ] && pass "usage error is short" || fail "usage error: $(cat "$T/stderr")"
run 1 "output folder missing" -- -o "$T/no/such/dir/x.png"
expect_stderr "x.png" "write error names the file"
expect_absent "$T/no" "nothing created for a missing folder"
if [ "$(id -u)" != 0 ]; then
  mkdir "$T/ro" && chmod 555 "$T/ro"
  run 1 "read-only folder" -- -o "$T/ro/x.png"
  expect_absent "$T/ro/x.png" "nothing written into a read-only folder"
fi

# ---- the viewport preview -------------------------------------------------------------
run 0 "preview, default scene" -- --preview-out "$T/preview.png"
[ "$(size "$T/preview.png")" = "900x600" ] && pass "preview 900 x 600" || fail "preview size $(size "$T/preview.png")"
expect_pix "$T/preview.png" 3 597 "64 64 64" 0 "background dark grey"
expect_pix "$T/preview.png" 150 300 "255 255 255" 2 "height panel: white hemisphere top"
expect_pix "$T/preview.png" 450 300 "127 127 255" 2 "normal panel: flat top"
expect_pix "$T/preview.png" 750 300 "204 165 10" 2 "material panel: gold"
# Fit To Screen: the picture spans 1/1.3 of a panel's smaller side, centred in
# the middle panel; the other panels repeat the middle one's view. In the side-by-
# side view of 900 x 600 a panel is 300 wide: the picture is 600 / 2.6 = 230.8
# pixels, panel columns 35 .. 265 and rows 185 .. 415; its corners are black
# (height), flat (normal) and gold (material).
for e in "34 190 64 64 64" "35 190 0 0 0" "265 190 0 0 0" "266 190 64 64 64" "35 184 64 64 64" \
  "35 185 0 0 0" "35 415 0 0 0" "35 416 64 64 64" "334 190 64 64 64" "335 190 127 127 255" \
  "634 190 64 64 64" "635 190 204 165 10" "865 190 204 165 10" "866 190 64 64 64"; do
  set -- $e
  expect_pix "$T/preview.png" "$1" "$2" "$3 $4 $5" 0 "fitted side-by-side view at ($1, $2)"
done
run 0 "preview, height only" -- --preview-out "$T/height.png" --mode height
expect_pix "$T/height.png" 450 300 "255 255 255" 2 "one centred picture: hemisphere top"
expect_pix "$T/height.png" 100 300 "64 64 64" 0 "fitted to 1/1.3 of the height: background beside it"
# One view of 900 x 600: the picture is 600 / 1.3 = 461.5 pixels, columns
# 220 .. 680, rows 70 .. 530. A tall view of 300 x 900 fits the width instead.
for e in "219 70 64" "220 70 0" "680 70 0" "681 70 64" "220 69 64" "220 530 0" "220 531 64"; do
  set -- $e
  expect_pix "$T/height.png" "$1" "$2" "$3 $3 $3" 0 "fitted single view at ($1, $2)"
done
# Tiling shows the eight neighbours: 323 pixels left of the centre (u = -0.2)
# is the picture's column u = 0.8, 440 pixels left (u = -0.45) nearly its centre.
run 0 "preview, tiled height" -- --preview-out "$T/tiled.png" --mode height --tile
expect_pix "$T/tiled.png" 127 300 "204 204 204" 2 "tiled: the left neighbour's column u = 0.8"
expect_pix "$T/tiled.png" 10 300 "254 254 254" 2 "tiled: the left neighbour's middle"
expect_pix "$T/tiled.png" 588 300 "$(pix "$T/height.png" 588 300)" 0 "tiled: the picture itself unchanged"
expect_pix "$T/height.png" 127 300 "64 64 64" 0 "untiled: background beside the picture"
run 0 "preview, tall view" -- --preview-out "$T/tall.png" --mode height --view 300x900
for e in "34 340 64" "35 340 0" "265 340 0" "266 340 64" "40 334 64" "40 335 0" "40 565 0" "40 566 64"; do
  set -- $e
  expect_pix "$T/tall.png" "$1" "$2" "$3 $3 $3" 0 "fitted tall view at ($1, $2)"
done
run 0 "preview, material red channel" -- --preview-out "$T/red.png" --mode material --channels r --view 400x400
[ "$(size "$T/red.png")" = "400x400" ] && pass "preview 400 x 400" || fail "size $(size "$T/red.png")"
expect_pix "$T/red.png" 200 200 "204 0 0" 2 "red channel of the gold top"
run 0 "preview and normal map together" -- "$T/ramp.png" -o "$T/both.png" --preview-out "$T/both-view.bmp" \
  --view 320x200 --mode normal --channels g --mono --tile --filter --resolution 4
[ "$(size "$T/both.png")" = "16x16" ] && pass "normal map written too" || fail "both: $(size "$T/both.png")"
[ "$(size "$T/both-view.bmp")" = "320x200" ] && pass "preview of the view size" || fail "view size $(size "$T/both-view.bmp")"
r=($(pix "$T/both-view.bmp" 160 100))
[ "${r[0]}" = "${r[1]}" ] && [ "${r[1]}" = "${r[2]}" ] && pass "mono preview is grey (${r[*]})" || fail "mono ${r[*]}"
run 2 "bad view size" -- --preview-out "$T/v.png" --view 0x10
run 2 "bad mode" -- --preview-out "$T/v.png" --mode sideways
run 2 "bad channels" -- --preview-out "$T/v.png" --channels rgba
expect_absent "$T/v.png" "no preview after bad usage"
run 1 "preview write failure removes the new normal map" -- -o "$T/p1.png" --preview-out "$T/no/dir/p.png"
expect_absent "$T/p1.png" "no half-written set of files"
cp "$T/both.png" "$T/keep.png"
run 1 "preview write failure keeps an existing normal map" -- -o "$T/keep.png" --preview-out "$T/no/dir/p.png"
cmp -s "$T/both.png" "$T/keep.png" && pass "the old normal map is unchanged" || fail "the old normal map was replaced"
[ -z "$(ls "$T" | grep partial)" ] && pass "no partial file left" || fail "left: $(ls "$T" | grep partial)"
run 2 "the same file for both outputs" -- -o "$T/same.png" --preview-out "$T/./same.png"
expect_absent "$T/same.png" "nothing written for the same file twice"

echo "$FAILS failure(s)"
[ "$FAILS" -eq 0 ]
