#!/usr/bin/env bash
# End-to-end: batch conversion with the command-line converter: several
# inputs and folders, output folder, suffix and format, failures named and
# passed over, the summary and exit status, no silent overwrite, and the
# progress line on a terminal.
# Usage: cli_batch.sh BUILD_DIR SOURCE_DIR
set -u
. "$(dirname "$0")/cli_common.bash" "$1"
expect() {  # what file-to-grep pattern
  if grep -q -- "$3" "$2"; then pass "$1"; else fail "$1: no '$3' in $(cat "$2")"; fi
}
exists() { if [ -f "$1" ]; then pass "$2"; else fail "$2: $1 missing"; fi; }
absent() { if [ -e "$1" ]; then fail "$2: $1 exists"; else pass "$2"; fi; }
size() { identify -format '%wx%h %z' "$1" 2>/dev/null; }

# Height pictures: two real ones, one in a subfolder, a broken one, a text file.
mkdir -p "$T/in/sub" "$T/more"
convert -size 48x48 gradient:black-white "$T/in/ramp.png"
convert -size 40x40 radial-gradient:white-black -quality 95 "$T/in/dome.jpg"
convert -size 32x32 gradient:white-black "$T/in/sub/deep.png"
convert -size 32x32 gradient:white-black "$T/more/other.bmp"
head -c 120 "$T/in/ramp.png" >"$T/in/broken.png"
echo "notes" >"$T/in/readme.txt"

# ---- a folder: its pictures, not its subfolders; failures passed over ---------------
run 1 "folder with a broken picture" -- "$T/in" --out-dir "$T/out" --resolution 5
exists "$T/out/ramp_normal.png" "ramp converted into the new output folder"
exists "$T/out/dome_normal.png" "jpeg converted"
absent "$T/out/deep_normal.png" "subfolder not entered"
absent "$T/out/broken_normal.png" "broken picture leaves nothing"
absent "$T/out/readme_normal.png" "text file not taken"
[ "$(size "$T/out/ramp_normal.png")" = "32x32 8" ] && pass "map size from --resolution" || fail "size $(size "$T/out/ramp_normal.png")"
expect "failure named with its reason" "$T/stderr" "broken.png: truncated data"
expect "summary counts" "$T/stdout" "converted 2 of 3 pictures"
expect "summary names the failures" "$T/stdout" "1 failed: .*broken.png"
if grep -q $'\r' "$T/stderr"; then fail "progress line written to a file"; else pass "no progress line off a terminal"; fi

# ---- no overwrite without --force -------------------------------------------------------
cp "$T/out/ramp_normal.png" "$T/keep.png"
run 1 "existing outputs are not replaced" -- "$T/in/ramp.png" "$T/in/dome.jpg" --out-dir "$T/out" --value 0.2 --resolution 5
expect "existing output named" "$T/stderr" "ramp_normal.png: the file exists"
cmp -s "$T/keep.png" "$T/out/ramp_normal.png" && pass "existing file unchanged" || fail "existing file was replaced"
run 0 "--force replaces" -- "$T/in/ramp.png" --out-dir "$T/out" --force --value 0.2 --resolution 5
cmp -s "$T/keep.png" "$T/out/ramp_normal.png" && fail "--force did not replace" || pass "--force wrote a new map"
expect "one of one" "$T/stdout" "converted 1 of 1 pictures"

# ---- several inputs and folders, suffix, formats, beside the inputs ------------------
run 0 "files and a folder, bmp, own suffix" -- "$T/in/ramp.png" "$T/more" --suffix _n --format bmp --resolution 4
exists "$T/in/ramp_n.bmp" "output beside the input without --out-dir"
exists "$T/more/other_n.bmp" "folder's picture converted beside it"
[ "$(size "$T/in/ramp_n.bmp")" = "16x16 8" ] && pass "bmp map" || fail "bmp map $(size "$T/in/ramp_n.bmp")"
run 0 "a folder again skips earlier maps" -- "$T/more" --suffix _n --format jpg --resolution 4
expect "earlier map not taken as input" "$T/stdout" "converted 1 of 1 pictures"
exists "$T/more/other_n.jpg" "jpg map"
run 0 "16-bit TIFF batch" -- "$T/in/ramp.png" "$T/in/dome.jpg" --out-dir "$T/t16" --format tif --depth 16 --resolution 4
[ "$(size "$T/t16/dome_normal.tif")" = "16x16 16" ] && pass "16-bit tif maps" || fail "tif map $(size "$T/t16/dome_normal.tif")"
run 0 "float TIFF batch, green down" -- "$T/in/ramp.png" --out-dir "$T/t32" --format tif --depth 32 --green down --resolution 4
tiffinfo "$T/t32/ramp_normal.tif" 2>&1 | grep -q "IEEE floating point" && pass "float tif map" || fail "float tif map"
run 1 "a missing input among good ones" -- "$T/nothere.png" "$T/in/ramp.png" --out-dir "$T/o3" --resolution 4
expect "missing input named" "$T/stderr" "nothere.png"
exists "$T/o3/ramp_normal.png" "the good input still converted"
run 1 "two inputs with the same output name" -- "$T/in/ramp.png" "$T/in/ramp.png" --out-dir "$T/o4" --resolution 4
expect "second writer of one output refused" "$T/stderr" "an earlier input of this batch wrote it"
rm -f "$T/in/sub/deep.png"
run 1 "nothing to convert" -- "$T/in/sub" --out-dir "$T/o5"
expect "nothing-to-do message" "$T/stderr" "no pictures to convert"

# ---- bad usage: exit 2 ---------------------------------------------------------------------
run 2 "-o with several inputs" -- "$T/in/ramp.png" "$T/more" -o "$T/x.png"
run 2 "preview with a batch" -- "$T/in" --preview-out "$T/x.png"
run 2 "unknown format" -- "$T/in" --format gif
run 2 "tif without depth" -- "$T/in" --format tif
run 2 "jpg at 16 bits" -- "$T/in" --format jpg --depth 16
run 2 "empty suffix beside the inputs" -- "$T/in" --suffix ""
run 2 "batch option without inputs" -- --out-dir "$T/o6"

# ---- progress line on a terminal ----------------------------------------------------
if command -v script >/dev/null; then
  script -qec "'$CLI' '$T/in/ramp.png' '$T/in/dome.jpg' --out-dir '$T/o7' --resolution 4" /dev/null >"$T/tty" 2>&1
  expect "progress shows file 1 of 2" "$T/tty" "\[1/2\] .*ramp.png"
  expect "progress shows file 2 of 2" "$T/tty" "\[2/2\] .*dome.jpg"
  grep -q $'\r' "$T/tty" && pass "progress line rewritten in place" || fail "no carriage return on the terminal"
  grep -Eq "\[2/2\] .* [0-9]+\.[0-9] s" "$T/tty" && pass "progress shows seconds" || fail "progress without seconds"
fi

echo "cli_batch: $FAILS failure(s)"
[ "$FAILS" -eq 0 ]
