#!/usr/bin/env bash
# End-to-end: 16-bit and float normal maps and the green-channel convention
# through the command-line converter, the files read back with libpng's and
# libtiff's own tools and with ImageMagick.
# Usage: cli_deep.sh BUILD_DIR SOURCE_DIR
set -u
. "$(dirname "$0")/cli_common.bash" "$1"
check() {  # what command...: passes when the command succeeds
  local what=$1
  shift
  if "$@" >"$T/out" 2>&1; then pass "$what"; else fail "$what: $(head -c 400 "$T/out")"; fi
}

# Float samples of an RGB float TIFF (any compression: tiffcp unpacks it into
# one uncompressed strip first), one value per line, top row first.
floats() {
  tiffcp -c none -r 1000000 "$1" "$T/raw.tif" || return 1
  python3 - "$T/raw.tif" <<'PY'
import struct, sys
d = open(sys.argv[1], 'rb').read()
assert d[:2] == b'II'
off = struct.unpack_from('<I', d, 4)[0]
n = struct.unpack_from('<H', d, off)[0]
tags = {}
for i in range(n):
    tag, typ, cnt, val = struct.unpack_from('<HHII', d, off + 2 + 12 * i)
    if typ == 3 and cnt == 1:
        val &= 0xFFFF
    tags[tag] = val
w, h, start = tags[256], tags[257], tags[273]
for v in struct.unpack_from('<%df' % (w * h * 3), d, start):
    print(repr(v))
PY
}
# 16-bit samples as ImageMagick reads them (through libpng / libtiff).
shorts() { convert "$1" -endian MSB -depth 16 rgb:- | od -An -v -tu2 --endian=big | tr -s ' ' '\n' | sed '/^$/d'; }
bytes() { convert "$1" -depth 8 rgb:- | od -An -v -tu1 | tr -s ' ' '\n' | sed '/^$/d'; }

# ---- writing at each depth --------------------------------------------------------
run 0 "float TIFF" -- -o "$T/m32.tif" --depth 32 --resolution 6
run 0 "16-bit PNG" -- -o "$T/m16.png" --depth 16 --resolution 6
run 0 "16-bit TIFF" -- -o "$T/m16.tiff" --depth 16 --resolution 6
run 0 "8-bit PNG" -- -o "$T/m8.png" --resolution 6
run 0 "16-bit PNG with preview" -- -o "$T/p16.png" --depth 16 --preview-out "$T/pv.png" --view 90x60 --resolution 6

check "libpng's pngfix reads the 16-bit PNG" pngfix "$T/m16.png"
[ "$(identify -format '%z %wx%h %[channels]' "$T/m16.png")" = "16 64x64 srgb" ] && pass "PNG is 16-bit RGB 64x64" ||
  fail "PNG header: $(identify -format '%z %wx%h %[channels]' "$T/m16.png")"
[ "$(identify -format '%z' "$T/pv.png")" = "8" ] && pass "preview stays 8-bit" || fail "preview depth"
tiffinfo "$T/m16.tiff" >"$T/i16" 2>&1
grep -q "Bits/Sample: 16" "$T/i16" && grep -q "Sample Format: unsigned integer" "$T/i16" &&
  grep -q "Samples/Pixel: 3" "$T/i16" && pass "tiffinfo: 16-bit RGB" || fail "16-bit TIFF tags: $(cat "$T/i16")"
tiffinfo "$T/m32.tif" >"$T/i32" 2>&1
grep -q "Bits/Sample: 32" "$T/i32" && grep -q "Sample Format: IEEE floating point" "$T/i32" &&
  pass "tiffinfo: float RGB" || fail "float TIFF tags: $(cat "$T/i32")"
check "tiffcp decodes the 16-bit TIFF" tiffcp -c none "$T/m16.tiff" "$T/copy16.tif"

# ---- the samples follow the float map: clamp(c) x 65535.99998 and x 255.99998474 ----
floats "$T/m32.tif" >"$T/f" || fail "float TIFF unreadable"
python3 - "$T/f" <<'PY' >"$T/want16"
import sys
for line in open(sys.argv[1]):
    c = min(max(float(line), 0.0), 1.0)
    print(int(c * 65535.99998))
PY
python3 - "$T/f" <<'PY' >"$T/want8"
import sys, struct
for line in open(sys.argv[1]):
    c = struct.unpack('f', struct.pack('f', float(line)))[0]
    c = min(max(c, 0.0), 1.0)
    print(int(struct.unpack('f', struct.pack('f', c * 255.99998474121094))[0]))
PY
[ "$(wc -l <"$T/want16")" -eq $((64 * 64 * 3)) ] && pass "float TIFF holds 64 x 64 x 3 samples" || fail "float sample count"
shorts "$T/m16.png" >"$T/g16png"
shorts "$T/m16.tiff" >"$T/g16tif"
cmp -s "$T/want16" "$T/g16png" && pass "16-bit PNG samples = clamp(c) x 65535.99998" ||
  fail "16-bit PNG samples differ: $(diff "$T/want16" "$T/g16png" | head -4)"
cmp -s "$T/want16" "$T/g16tif" && pass "16-bit TIFF samples = clamp(c) x 65535.99998" ||
  fail "16-bit TIFF samples differ: $(diff "$T/want16" "$T/g16tif" | head -4)"
bytes "$T/m8.png" >"$T/g8"
diff <(sort -n "$T/want8" | head -1) <(sort -n "$T/g8" | head -1) >/dev/null && cmp -s "$T/want8" "$T/g8" &&
  pass "8-bit PNG agrees with the float map" || fail "8-bit samples differ: $(diff "$T/want8" "$T/g8" | head -4)"

# ---- green convention ---------------------------------------------------------------
run 0 "green down" -- -o "$T/gd.png" --depth 16 --green down --resolution 6
run 0 "green up (explicit)" -- -o "$T/gu.png" --depth 16 --green up --resolution 6
cmp -s "$T/gu.png" "$T/m16.png" && pass "green up is the default" || fail "--green up differs from the default"
shorts "$T/gd.png" >"$T/gd"
python3 - "$T/g16png" "$T/gd" <<'PY' && pass "green down mirrors green, keeps red and blue" || fail "green down samples"
import sys
up = [int(v) for v in open(sys.argv[1])]
down = [int(v) for v in open(sys.argv[2])]
assert len(up) == len(down) == 64 * 64 * 3
for i in range(0, len(up), 3):
    assert up[i] == down[i] and up[i + 2] == down[i + 2], i
    assert abs(up[i + 1] + down[i + 1] - 65535) <= 1, (i, up[i + 1], down[i + 1])
assert max(up[1::3]) > 60000 and min(up[1::3]) < 5000   # the hemisphere leans both ways
PY
# The top of the hemisphere leans up the picture: green high with up, low with down.
run 0 "8-bit green down" -- -o "$T/gd8.png" --green down --resolution 6
top_up=$(convert "$T/m8.png" -crop 1x1+32+10 -depth 8 rgb:- | od -An -tu1 | awk '{print $2}')
top_dn=$(convert "$T/gd8.png" -crop 1x1+32+10 -depth 8 rgb:- | od -An -tu1 | awk '{print $2}')
[ "$top_up" -gt 160 ] && [ "$top_dn" -lt 95 ] && pass "top edge: green $top_up up, $top_dn down" ||
  fail "top edge green: up $top_up, down $top_dn"

# ---- refused combinations: exit 2, nothing written -----------------------------------
run 2 "32-bit PNG" -- -o "$T/x1.png" --depth 32
run 2 "16-bit JPEG" -- -o "$T/x2.jpg" --depth 16
run 2 "16-bit BMP" -- -o "$T/x3.bmp" --depth 16
run 2 "depth 12" -- -o "$T/x4.png" --depth 12
run 2 "green sideways" -- -o "$T/x5.png" --green left
run 2 "8-bit TIFF" -- -o "$T/x6.tif" --depth 8
grep -q "depth 16 or 32" "$T/stderr" && pass "TIFF message names the depths" || fail "TIFF message: $(cat "$T/stderr")"
for f in x1.png x2.jpg x3.bmp x4.png x5.png x6.tif; do
  [ -e "$T/$f" ] && fail "$f written after bad usage"
done
pass "nothing written after bad usage"

# ---- help on 80 columns ----------------------------------------------------------------
"$CLI" --help >"$T/help"
awk 'length($0) > 80 { bad = 1 } END { exit bad }' "$T/help" && pass "--help fits 80 columns" || fail "--help lines over 80 columns"
for opt in --depth --green --out-dir --suffix --format --force; do
  grep -q -- "$opt" "$T/help" || fail "--help does not describe $opt"
done

echo "cli_deep: $FAILS failure(s)"
[ "$FAILS" -eq 0 ]
