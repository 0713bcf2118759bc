#!/usr/bin/env bash
# End-to-end: OpenEXR height pictures through the command-line converter:
# single-channel and RGB(A), half and float, alone and in a batch folder;
# corrupt and deep files refused with the file named and nothing written.
# Usage: cli_exr.sh BUILD_DIR SOURCE_DIR
set -u
. "$(dirname "$0")/cli_common.bash" "$1"

# exr FILE W H TYPE CHANNELS... : an uncompressed scanline OpenEXR file whose
# every channel holds the horizontal ramp x / (W - 1) (TYPE half or float).
exr() {
  python3 - "$@" <<'PY'
import struct, sys
path, w, h, kind = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
names = sorted(sys.argv[5:])
ptype, fmt = (1, 'e') if kind == 'half' else (2, 'f')
def attr(name, typ, data):
    return name.encode() + b'\0' + typ.encode() + b'\0' + struct.pack('<i', len(data)) + data
ch = b''.join(n.encode() + b'\0' + struct.pack('<iB3xii', ptype, 0, 1, 1) for n in names) + b'\0'
box = struct.pack('<4i', 0, 0, w - 1, h - 1)
head = (struct.pack('<Ii', 20000630, 2) + attr('channels', 'chlist', ch) + attr('compression', 'compression', b'\0')
        + attr('dataWindow', 'box2i', box) + attr('displayWindow', 'box2i', box)
        + attr('lineOrder', 'lineOrder', b'\0') + attr('pixelAspectRatio', 'float', struct.pack('<f', 1))
        + attr('screenWindowCenter', 'v2f', struct.pack('<2f', 0, 0))
        + attr('screenWindowWidth', 'float', struct.pack('<f', 1)) + b'\0')
row = b''.join(struct.pack('<%d%s' % (w, fmt), *[x / (w - 1) for x in range(w)]) for _ in names)
block = lambda y: struct.pack('<ii', y, len(row)) + row
start = len(head) + 8 * h
offsets = b''.join(struct.pack('<Q', start + y * (8 + len(row))) for y in range(h))
open(path, 'wb').write(head + offsets + b''.join(block(y) for y in range(h)))
PY
}
pix() { convert "$1" -crop "1x1+$2+$3" -depth 8 rgb:- | od -An -tu1 | tr -s ' ' | sed 's/^ //; s/ $//'; }

exr "$T/y.exr" 64 64 float Y
exr "$T/rgba.exr" 64 64 half R G B A
exr "$T/one.exr" 64 64 float height
run 0 "single-channel float EXR" -- "$T/y.exr" -o "$T/y.png" --resolution 6 --scale 2
run 0 "RGBA half EXR" -- "$T/rgba.exr" -o "$T/rgba.png" --resolution 6 --scale 2
run 0 "one channel of any name" -- "$T/one.exr" -o "$T/one.png" --resolution 6 --scale 2
# A ramp rising to the right: normals lean left (red below 127), green flat.
r=($(pix "$T/y.png" 32 32))
[ "${r[0]}" -lt 110 ] && [ "${r[1]}" -ge 125 ] && [ "${r[1]}" -le 129 ] && pass "ramp leans the normals ($(pix "$T/y.png" 32 32))" ||
  fail "ramp normal is '${r[*]}'"
cmp -s "$T/y.png" "$T/one.png" && pass "Y and a lone channel give the same map" || fail "Y and lone channel maps differ"
[ "$(compare -metric AE "$T/y.png" "$T/rgba.png" null: 2>&1)" -lt 200 ] 2>/dev/null &&
  pass "half RGBA gives (nearly) the float map" || fail "RGBA map differs: $(compare -metric AE "$T/y.png" "$T/rgba.png" null: 2>&1)"

head -c 300 "$T/y.exr" >"$T/cut.exr"
run 1 "truncated EXR" -- "$T/cut.exr" -o "$T/cut.png"
grep -q "cut.exr" "$T/stderr" && pass "truncated EXR named ($(cat "$T/stderr"))" || fail "message: $(cat "$T/stderr")"
[ -e "$T/cut.png" ] && fail "output after a corrupt EXR" || pass "nothing written after a corrupt EXR"
echo "plain text" >"$T/text.exr"
run 1 "text named .exr" -- "$T/text.exr" -o "$T/text.png"
grep -q "not an OpenEXR file" "$T/stderr" && pass "not-EXR reason given" || fail "message: $(cat "$T/stderr")"
# The deep-data flag in the version field: refused before the library reads it.
python3 -c 'import sys; b = bytearray(open(sys.argv[1], "rb").read()); b[5] |= 0x08; open(sys.argv[2], "wb").write(b)' \
  "$T/y.exr" "$T/deep.exr"
run 1 "deep EXR" -- "$T/deep.exr" -o "$T/deep.png"
grep -q "deep.exr: deep OpenEXR data is not read" "$T/stderr" && pass "deep EXR refused with its reason" ||
  fail "message: $(cat "$T/stderr")"
exr "$T/za.exr" 8 8 float Z A
run 1 "EXR without a height channel" -- "$T/za.exr" -o "$T/za.png"
grep -q "no R, G, B or Y channel" "$T/stderr" && pass "missing channel reason given" || fail "message: $(cat "$T/stderr")"

mkdir "$T/folder" && cp "$T/y.exr" "$T/rgba.exr" "$T/folder/"
run 0 "EXR pictures in a batch folder" -- "$T/folder" --out-dir "$T/maps" --resolution 5
[ -f "$T/maps/y_normal.png" ] && [ -f "$T/maps/rgba_normal.png" ] && pass "both EXR maps written" || fail "batch EXR maps"
run 2 "EXR is not written" -- -o "$T/out.exr"

echo "cli_exr: $FAILS failure(s)"
[ "$FAILS" -eq 0 ]
