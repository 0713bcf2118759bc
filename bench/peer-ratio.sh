#!/usr/bin/env bash
# Whole-process wall time, CPU time and peak memory of kestrum-cli against
# GEGL's normal-map filter on the same file, runs alternating, medians of N.
# Usage: bench/peer-ratio.sh BUILD_DIR HEIGHTS.png RESOLUTION OUT_EXT [N]
#   e.g. bench/peer-ratio.sh build heights4096.png 12 bmp 3
# GEGL (Debian package gegl, installed by hand) writes TIFF for OUT_EXT bmp
# (it has no BMP writer) and PNG for png. Prints one line per program and the
# ratio of the median wall times (kestrum-cli / GEGL).
set -euo pipefail
build=$1 input=$2 res=$3 ext=$4 n=${5:-3}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
peer_ext=$ext; [ "$ext" = bmp ] && peer_ext=tif
run() {  # label, command...: appends "wall cpu peak_kb" to $out/label
  local label=$1; shift
  /usr/bin/time -f "%e %U %S %M" -o "$out/t" "$@" >/dev/null 2>&1
  awk '{printf "%s %.2f %s\n", $1, $2 + $3, $4}' "$out/t" >>"$out/$label"
}
for i in $(seq "$n"); do
  run kestrum "$build/kestrum-cli" "$input" -o "$out/k.$ext" --resolution "$res"
  run gegl gegl -i "$input" -o "$out/g.$peer_ext" -- normal-map scale=10
done
median() { sort -n -k"$2" "$1" | awk -v k="$2" '{a[NR]=$k} END {print a[int((NR+1)/2)]}'; }
for p in kestrum gegl; do
  echo "$p: wall $(median "$out/$p" 1) s, cpu $(median "$out/$p" 2) s, peak $(( $(median "$out/$p" 3) / 1024 )) MB"
done
awk -v a="$(median "$out/kestrum" 1)" -v b="$(median "$out/gegl" 1)" 'BEGIN {printf "wall ratio kestrum-cli / gegl: %.2f\n", a / b}'
