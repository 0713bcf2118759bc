#!/usr/bin/env bash
# End-to-end: the converter's conversion options on real height pictures: the
# map's size (--size), height normalisation (--normalize) and clamped edges
# (--edges); with every option at its default the output is unchanged.
# Usage: cli_options.sh BUILD_DIR SOURCE_DIR
set -u
. "$(dirname "$0")/cli_common.bash" "$1"
heightmaps "$2"
BRICKS="$PICS/cc0textures_bricks_depth.png"        # 1024 x 669, does not tile
MOON_F="$PICS/nasa_moon_ldem_4_float.tif"          # 1440 x 720 float, -8.9 .. 10.5
MOON_U="$PICS/nasa_moon_ldem_4_uint.tif"           # the same heights as 16-bit numbers
TILE="$PICS/polyhaven_rocky_terrain_disp_1k.png"   # 1024 x 1024 16-bit, tiles
check() {  # what command...: passes when the command succeeds
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}
size() { identify -format '%wx%h' "$1" 2>/dev/null; }
# Pixels that differ by more than the fuzz (percent) between two pictures.
differ() { compare -metric AE -fuzz "$3%" "$1" "$2" null: 2>&1 | sed 's/ .*//'; }

[ -x "$CLI" ] || { echo "FAIL: $CLI not built"; exit 1; }
for f in "$BRICKS" "$MOON_F" "$MOON_U" "$TILE"; do [ -f "$f" ] || { echo "FAIL: $f missing"; exit 1; }; done

# ---- help --------------------------------------------------------------------------
run 0 "--help" -- --help
for o in --size --normalize --edges; do
  grep -q -- "^  $o " "$T/stdout" && pass "help lists $o" || fail "help lacks $o"
done
long=$(awk 'length($0) > 80' "$T/stdout")
[ -z "$long" ] && pass "help fits 80 columns" || fail "help lines over 80 columns: $long"

# ---- bad values -----------------------------------------------------------------------
run 2 "--size 0x5" -- -o "$T/x.png" --size 0x5
run 2 "--size 16385x2" -- -o "$T/x.png" --size 16385x2
run 2 "--size big" -- -o "$T/x.png" --size big
run 2 "--edges mirror" -- -o "$T/x.png" --edges mirror
run 2 "--normalize=1" -- -o "$T/x.png" --normalize=1
[ -e "$T/x.png" ] && fail "a refused run wrote a file" || pass "refused runs write nothing"

# ---- defaults: the options at their start values change nothing -------------------------
run 0 "bricks, defaults" -- "$BRICKS" -o "$T/plain.png"
run 0 "bricks, defaults spelled out" -- "$BRICKS" -o "$T/explicit.png" --size square --edges wrap
check "defaults spelled out give the same file" cmp -s "$T/plain.png" "$T/explicit.png"
[ "$(size "$T/plain.png")" = "512x512" ] && pass "square by default" || fail "default size $(size "$T/plain.png")"

# ---- size ---------------------------------------------------------------------------------
run 0 "bricks, --size source" -- "$BRICKS" -o "$T/source.png" --size source
[ "$(size "$T/source.png")" = "1024x669" ] && pass "picture's own size" || fail "source size $(size "$T/source.png")"
run 0 "moon, --size source" -- "$MOON_F" -o "$T/moon_source.png" --size=source
[ "$(size "$T/moon_source.png")" = "1440x720" ] && pass "float picture's own size" ||
  fail "moon source size $(size "$T/moon_source.png")"
run 0 "bricks, --size 300x200, jpeg" -- "$BRICKS" -o "$T/explicit.jpg" --size 300x200
[ "$(size "$T/explicit.jpg")" = "300x200" ] && pass "explicit size" || fail "explicit size $(size "$T/explicit.jpg")"
run 0 "bricks, --size source --size square" -- "$BRICKS" -o "$T/last.png" --size source --size square
check "the last --size counts" cmp -s "$T/plain.png" "$T/last.png"
# Square pixels: a vertical ramp 256 pixels high and 512 wide has the same
# normals at its own size as a 256 x 256 ramp of the same slope per pixel.
convert -size 256x512 gradient:black-white -rotate 90 -depth 16 "$T/ramp_wide.png"
convert -size 256x256 gradient:black-white -depth 16 "$T/ramp_square.png"
convert "$T/ramp_wide.png" -crop 256x256+0+0 +repage -depth 16 "$T/ramp_wide_half.png"
run 0 "wide ramp, own size" -- "$T/ramp_wide.png" -o "$T/rw.png" --size source --edges clamp --value 0.5
run 0 "square ramp, own size" -- "$T/ramp_square.png" -o "$T/rs.png" --size source --edges clamp --value 0.5
convert "$T/rw.png" -crop 200x200+28+28 +repage "$T/rw_c.png"
convert "$T/rs.png" -crop 200x200+28+28 +repage "$T/rs_c.png"
d=$(differ "$T/rw_c.png" "$T/rs_c.png" 1)
[ "$d" = "0" ] && pass "own size: normals as if pixels were square" || fail "wide and square ramps differ in $d pixels"

# The preview shows the map with its own aspect: the shaded area below the
# caption is as wide as the square map's and 669 / 1024 of its height.
shaded() {  # options...: "width height" of the shaded area of the normal view
  "$CLI" "$BRICKS" --preview-out "$T/pv.png" --mode normal --view 600x900 "$@" || return
  convert "$T/pv.png" -crop 600x780+0+110 +repage -trim -format '%w %h' info:
}
sq=($(shaded))
own=($(shaded --size source))
[ "${sq[0]:-0}" -gt 400 ] && [ "${sq[0]}" = "${sq[1]}" ] && pass "square map shown square (${sq[*]})" ||
  fail "square map shown as ${sq[*]}"
want=$(( ${sq[0]:-0} * 669 / 1024 ))
[ "${own[0]:-0}" = "${sq[0]:-x}" ] && [ $(( ${own[1]:-0} - want )) -ge -1 ] && [ $(( ${own[1]:-0} - want )) -le 1 ] &&
  pass "own-size map shown with its aspect (${own[*]})" || fail "own-size map shown as ${own[*]}, expected ${sq[0]:-?} x $want"

# ---- memory budget ------------------------------------------------------------------------
# The budget counts the map the options make: 16 MiB holds the bricks with a
# 512 x 512 or a 300 x 200 map, not with their own 1024 x 669 map nor with a
# normalised second copy of the heights.
run 0 "budget, square map" -- "$BRICKS" -o "$T/budget.png" --memory-budget 16M
run 0 "budget, --size 300x200" -- "$BRICKS" -o "$T/budget.png" --memory-budget 16M --size 300x200
run 1 "budget, --size source" -- "$BRICKS" -o "$T/budget.png" --memory-budget 16M --size source
grep -q "1024 x 669 picture needs 18.4 MiB" "$T/stderr" && pass "budget names the own-size need" ||
  fail "budget message: $(cat "$T/stderr")"
run 1 "budget, --normalize" -- "$BRICKS" -o "$T/budget.png" --memory-budget 16M --normalize

# ---- normalisation --------------------------------------------------------------------------
# Lunar heights in kilometres saturate the map; normalised, the float picture
# gives the map of the same heights stored as 16-bit numbers, normalised.
run 0 "moon float, --normalize" -- "$MOON_F" -o "$T/moon_f.png" --normalize --size source
run 0 "moon 16-bit, --normalize" -- "$MOON_U" -o "$T/moon_u.png" --normalize --size source
run 0 "moon float, plain" -- "$MOON_F" -o "$T/moon_raw.png" --size source
d=$(differ "$T/moon_f.png" "$T/moon_u.png" 2)
[ "$d" = "0" ] && pass "normalised float and 16-bit heights agree" || fail "normalised maps differ in $d pixels"
d=$(differ "$T/moon_raw.png" "$T/moon_u.png" 2)
[ "${d%.*}" -gt 100000 ] 2>/dev/null && pass "without --normalize the kilometres stay as they are ($d pixels differ)" ||
  fail "plain float map differs from the normalised one in only '$d' pixels"
# The height view shows the normalised heights: without --normalize a
# quarter of the moon is clipped to black or white, normalised none is and
# the heights still span most of the grey range.
view_range() {  # options...: "darkest brightest clipped" of the height view
  "$CLI" "$MOON_F" --preview-out "$T/hv.png" --mode height --view 400x400 "$@" || return
  convert "$T/hv.png" -crop 300x150+50+125 +repage -colorspace gray "$T/hv_c.png"
  local lo hi white black
  lo=$(identify -format '%[fx:int(255*minima)]' "$T/hv_c.png")
  hi=$(identify -format '%[fx:int(255*maxima)]' "$T/hv_c.png")
  white=$(convert "$T/hv_c.png" -threshold 99% -format '%[fx:int(w*h*mean)]' info:)
  black=$(convert "$T/hv_c.png" -negate -threshold 99% -format '%[fx:int(w*h*mean)]' info:)
  echo "$lo $hi $((white + black))"
}
r=($(view_range))
[ "${r[2]:-0}" -gt 10000 ] && pass "plain height view is clipped (${r[*]})" || fail "plain height view: ${r[*]}"
r=($(view_range --normalize))
[ "${r[2]:-1}" -eq 0 ] && [ $((r[1] - r[0])) -ge 150 ] && pass "normalised height view in range (${r[*]})" ||
  fail "normalised height view: ${r[*]}"

# ---- edges ------------------------------------------------------------------------------------
# A tile wraps seamlessly: the map of the picture rolled by half its width is
# the map rolled by half its width, border pixels included.
convert "$TILE" -roll +512+0 -depth 16 "$T/tile_rolled.png"
run 0 "tile, wrap" -- "$TILE" -o "$T/tile_wrap.png" --resolution 10
run 0 "rolled tile, wrap" -- "$T/tile_rolled.png" -o "$T/tile_rolled_wrap.png" --resolution 10
convert "$T/tile_wrap.png" -roll +512+0 "$T/tile_wrap_rolled.png"
d=$(differ "$T/tile_rolled_wrap.png" "$T/tile_wrap_rolled.png" 1)
[ "$d" = "0" ] && pass "wrapped map rolls with the picture" || fail "rolled maps differ in $d pixels"
# Clamped: away from the borders the same bits, at the borders other normals.
run 0 "tile, clamp" -- "$TILE" -o "$T/tile_clamp.png" --resolution 10 --edges clamp --radius 0.2
run 0 "tile, wrap, radius 0.2" -- "$TILE" -o "$T/tile_wrap2.png" --resolution 10 --radius 0.2
inner() { convert "$1" -crop 960x960+32+32 +repage "$2"; }
inner "$T/tile_clamp.png" "$T/ci.png"
inner "$T/tile_wrap2.png" "$T/wi.png"
d=$(differ "$T/ci.png" "$T/wi.png" 0)
[ "$d" = "0" ] && pass "clamped edges leave the inside as it was" || fail "insides differ in $d pixels"
for edge in "1x1024+0+0" "1x1024+1023+0" "1024x1+0+0" "1024x1+0+1023"; do
  convert "$T/tile_clamp.png" -crop "$edge" +repage "$T/ce.png"
  convert "$T/tile_wrap2.png" -crop "$edge" +repage "$T/we.png"
  d=$(differ "$T/ce.png" "$T/we.png" 0)
  [ "${d%.*}" -gt 500 ] 2>/dev/null && pass "border $edge differs ($d pixels)" || fail "border $edge differs in only '$d' pixels"
done
# The bricks, which do not tile: clamping changes only the borders.
run 0 "bricks, clamp, own size" -- "$BRICKS" -o "$T/bricks_clamp.png" --size source --edges clamp
run 0 "bricks, wrap, own size" -- "$BRICKS" -o "$T/bricks_wrap.png" --size source
convert "$T/bricks_clamp.png" -crop 960x600+32+35 +repage "$T/bc.png"
convert "$T/source.png" -crop 960x600+32+35 +repage "$T/bw.png"
d=$(differ "$T/bc.png" "$T/bw.png" 0)
[ "$d" = "0" ] && pass "bricks: inside unchanged by clamping" || fail "bricks insides differ in $d pixels"
check "bricks: own-size map is the same with --edges wrap" cmp -s "$T/bricks_wrap.png" "$T/source.png"

echo "$FAILS failure(s)"
[ "$FAILS" -eq 0 ]
