#!/usr/bin/env bash
# End-to-end: the converter's height in alpha (--height-alpha) on real height
# pictures: RGBA PNGs of 8 and 16 bits whose colours are the plain map's and
# whose alpha holds the heights at the map's size, read back with libpng's
# tools, ImageMagick and the converter's own reader.
# Usage: cli_alpha.sh BUILD_DIR SOURCE_DIR
set -u
. "$(dirname "$0")/cli_common.bash" "$1"
heightmaps "$2"
BRICKS="$PICS/cc0textures_bricks_depth.png"        # 1024 x 669 8-bit grey, does not tile
MOON_F="$PICS/nasa_moon_ldem_4_float.tif"          # 1440 x 720 float, -8.9 .. 10.5
TILE="$PICS/polyhaven_rocky_terrain_disp_1k.png"   # 1024 x 1024 16-bit grey, tiles
check() {  # what command...: passes when the command succeeds
  local what=$1
  shift
  if "$@" >"$T/out" 2>&1; then pass "$what"; else fail "$what: $(head -c 400 "$T/out")"; fi
}
# The header as libpng's tools and file(1) see it: "W x H, D-bit/color RGBA".
header() { pngfix "$1" >/dev/null 2>&1 && file -b "$1" | sed 's/^PNG image data, //; s/, non-interlaced//'; }
# Samples as raw big-endian bytes (ImageMagick through libpng): colours or alpha.
colours() { convert "$1" -alpha off -depth "$2" rgb:-; }
alphas() { convert "$1" -alpha extract -depth "$2" gray:-; }
# compare A B BYTES_PER_SAMPLE: "largest difference, samples differing, count"
# of two raw sample streams.
compare_samples() {
  python3 - "$1" "$2" "$3" <<'PY'
import sys
a, b, n = open(sys.argv[1], 'rb').read(), open(sys.argv[2], 'rb').read(), int(sys.argv[3])
if len(a) != len(b):
    print("size", len(a), len(b)); sys.exit()
if n == 2:
    a = [a[i] << 8 | a[i + 1] for i in range(0, len(a), 2)]
    b = [b[i] << 8 | b[i + 1] for i in range(0, len(b), 2)]
d = [abs(x - y) for x, y in zip(a, b)]
print(max(d), sum(1 for x in d if x), len(d))
PY
}
# pair NAME BITS HEADER PICTURE options...: converts PICTURE with the options
# at BITS into $T/NAME_plain.png and, with --height-alpha, $T/NAME_alpha.png;
# checks the second's header and that both hold the same colours, byte for
# byte; the alpha samples go to $T/a.
pair() {
  local name=$1 bits=$2 want=$3 pic=$4
  shift 4
  run 0 "$name, plain" -- "$pic" -o "$T/${name}_plain.png" --depth "$bits" "$@"
  run 0 "$name, alpha" -- "$pic" -o "$T/${name}_alpha.png" --depth "$bits" --height-alpha "$@"
  [ "$(header "$T/${name}_alpha.png")" = "$want" ] && pass "$name: $want" ||
    fail "$name: header $(header "$T/${name}_alpha.png")"
  colours "$T/${name}_plain.png" "$bits" >"$T/c1"
  colours "$T/${name}_alpha.png" "$bits" >"$T/c2"
  check "$name: colours are the plain map's, byte for byte" cmp "$T/c1" "$T/c2"
  alphas "$T/${name}_alpha.png" "$bits" >"$T/a"
}
# lowest, highest and count of the 16-bit samples of a raw stream
range16() {
  python3 - "$1" <<'PY'
import sys
d = open(sys.argv[1], 'rb').read()
v = [d[i] << 8 | d[i + 1] for i in range(0, len(d), 2)]
print(min(v), max(v), sum(1 for x in v if x in (0, 65535)), len(v))
PY
}

[ -x "$CLI" ] || { echo "FAIL: $CLI not built"; exit 1; }
for f in "$BRICKS" "$MOON_F" "$TILE"; do [ -f "$f" ] || { echo "FAIL: $f missing"; exit 1; }; done

# ---- help and refusals ---------------------------------------------------------------
run 0 "--help" -- --help
grep -q -- "^  --height-alpha " "$T/stdout" && pass "help lists --height-alpha" || fail "help lacks --height-alpha"
long=$(awk 'length($0) > 80' "$T/stdout")
[ -z "$long" ] && pass "help fits 80 columns" || fail "help lines over 80 columns: $long"
run 2 "TIFF with alpha" -- -o "$T/x.tif" --depth 16 --height-alpha
grep -q "height in alpha is written as .png" "$T/stderr" && pass "the refusal names PNG" || fail "message: $(cat "$T/stderr")"
run 2 "BMP with alpha" -- -o "$T/x.bmp" --height-alpha
run 2 "JPEG with alpha" -- -o "$T/x.jpg" --height-alpha
run 2 "--depth 32 with alpha" -- -o "$T/x.png" --depth 32 --height-alpha
grep -q -- "--depth 8 or 16" "$T/stderr" && pass "the refusal names the depths" || fail "message: $(cat "$T/stderr")"
run 2 "alpha without -o" -- --preview-out "$T/x.png" --height-alpha
run 2 "--height-alpha=1" -- -o "$T/x.png" --height-alpha=1
run 2 "batch of TIFFs with alpha" -- "$BRICKS" "$TILE" --out-dir "$T/batch" --format tif --depth 16 --height-alpha
[ -e "$T/x.png" ] || [ -e "$T/x.tif" ] || [ -e "$T/batch" ] && fail "a refused run wrote a file" ||
  pass "refused runs write nothing"

# ---- 8-bit, the picture's own size -------------------------------------------------------
pair bricks 8 "1024 x 669, 8-bit/color RGBA" "$BRICKS" --size source
# The grey 8-bit picture at its own size: alpha is its heights (within one
# step where 669 rows make the pixel centres fall between rows).
convert "$BRICKS" -colorspace gray -depth 8 gray:- >"$T/h"
r=($(compare_samples "$T/a" "$T/h" 1))
[ "${r[0]:-9}" -le 1 ] && [ "${r[1]:-0}" -lt $((r[2] / 10)) ] && pass "alpha is the picture's heights (${r[*]})" ||
  fail "alpha against the picture: ${r[*]}"
# The converter's own reader drops alpha: as a height picture the RGBA map
# converts exactly like the plain one.
run 0 "RGBA map read back as heights" -- "$T/bricks_alpha.png" -o "$T/rb1.png" --resolution 7
run 0 "plain map read back as heights" -- "$T/bricks_plain.png" -o "$T/rb2.png" --resolution 7
check "the program reads the RGBA map's colours as the plain map's" cmp "$T/rb1.png" "$T/rb2.png"

# ---- square map of a non-square picture ---------------------------------------------------
run 0 "bricks, 512 square, alpha" -- "$BRICKS" -o "$T/b_sq.png" --height-alpha
[ "$(header "$T/b_sq.png")" = "512 x 512, 8-bit/color RGBA" ] && pass "square map: alpha at the map's size" ||
  fail "header: $(header "$T/b_sq.png")"

# The memory budget counts the heights too (4 bytes per map pixel): 14 MiB
# holds the bricks' 512 x 512 map, not with its heights.
run 0 "budget 14M, plain" -- "$BRICKS" -o "$T/bud.png" --memory-budget 14M
run 1 "budget 14M, alpha" -- "$BRICKS" -o "$T/bud.png" --memory-budget 14M --height-alpha
grep -q "1024 x 669 picture needs 14.6 MiB" "$T/stderr" && pass "the budget names the need with the heights" ||
  fail "budget message: $(cat "$T/stderr")"

# ---- 16-bit: normalised float heights --------------------------------------------------------
pair moon 16 "1440 x 720, 16-bit/color RGBA" "$MOON_F" --size source --normalize
# The map alone is streamed row by row; with a preview the whole map is made
# first: the same file either way.
same_with_preview() {  # NAME BITS PICTURE options...: as pair's alpha run, with a preview
  local name=$1 bits=$2 pic=$3
  shift 3
  run 0 "$name with a preview" -- "$pic" -o "$T/${name}_pv.png" --depth "$bits" --height-alpha \
    --preview-out "$T/pv.png" --view 60x40 "$@"
  check "$name: the streamed file equals the one from the whole map" cmp "$T/${name}_alpha.png" "$T/${name}_pv.png"
}
same_with_preview bricks 8 "$BRICKS" --size source
same_with_preview moon 16 "$MOON_F" --size source --normalize
r=($(range16 "$T/a"))
[ "${r[0]:-9}" -le 16 ] && [ "${r[1]:-0}" -ge 65500 ] && pass "normalised heights span the alpha range (${r[*]})" ||
  fail "normalised alpha range: ${r[*]}"
run 0 "moon, kilometres, 16-bit alpha" -- "$MOON_F" -o "$T/m_raw.png" --size source --depth 16 --height-alpha
alphas "$T/m_raw.png" 16 >"$T/a"
r=($(range16 "$T/a"))
[ "${r[2]:-0}" -gt $((r[3] / 2)) ] && pass "without --normalize the kilometres clip (${r[*]})" ||
  fail "raw alpha: ${r[*]}"

# ---- 16-bit tile: heights as stored, borders alike with either edge mode -----------------------
run 0 "tile, 16-bit alpha, wrap" -- "$TILE" -o "$T/t_wrap.png" --resolution 10 --depth 16 --height-alpha --radius 0.2
run 0 "tile, 16-bit alpha, clamp" -- "$TILE" -o "$T/t_clamp.png" --resolution 10 --depth 16 --height-alpha --radius 0.2 --edges clamp
alphas "$T/t_wrap.png" 16 >"$T/aw"
alphas "$T/t_clamp.png" 16 >"$T/ac"
convert "$TILE" -depth 16 gray:- >"$T/h"
r=($(compare_samples "$T/aw" "$T/h" 2))
[ "${r[0]:-99}" -le 2 ] && pass "16-bit alpha is the tile's heights (${r[*]})" || fail "alpha against the tile: ${r[*]}"
check "at the picture's size the edge mode leaves the heights alone, borders included" cmp "$T/aw" "$T/ac"
for edge in "1x1024+0+0" "1024x1+0+1023"; do
  convert "$T/t_wrap.png" -alpha off -crop "$edge" +repage -depth 16 rgb:"$T/ew"
  convert "$T/t_clamp.png" -alpha off -crop "$edge" +repage -depth 16 rgb:"$T/ec"
  cmp -s "$T/ew" "$T/ec" && fail "border $edge: clamped and wrapped normals agree" ||
    pass "border $edge: the normals follow the edge mode"
done

# ---- batch -----------------------------------------------------------------------------------------
run 0 "batch with alpha" -- "$BRICKS" "$TILE" --out-dir "$T/batch" --height-alpha --resolution 6
for f in "$T/batch/cc0textures_bricks_depth_normal.png" "$T/batch/polyhaven_rocky_terrain_disp_1k_normal.png"; do
  [ "$(header "$f")" = "64 x 64, 8-bit/color RGBA" ] && pass "batch: $(basename "$f") is RGBA" ||
    fail "batch: $(basename "$f"): $(header "$f")"
done

echo "$FAILS failure(s)"
[ "$FAILS" -eq 0 ]
