#!/usr/bin/env bash
# Start to first painted frame of the desktop program: runs build/kestrum
# RUNS times under a private Xvfb (1920 x 1080) with KESTRUM_FIRST_PAINT set
# and prints, for each run and as medians, the time from just before the
# program is started to its report of the first finished viewport paint, and
# the process's CPU time (all threads) at that report, in milliseconds. The
# CPU figure is the steadier one on a busy machine.
#
#   bench/startup-time.sh [BUILD_DIR] [RUNS] [-- PROGRAM ARGUMENTS]
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
RUNS=${2:-7}
shift $(($# < 2 ? $# : 2))
[ "${1:-}" = "--" ] && shift
for tool in Xvfb awk; do
    command -v "$tool" >/dev/null || { echo "$tool missing (run tools/install-deps)" >&2; exit 1; }
done
[ -x "$BUILD/kestrum" ] || { echo "$BUILD/kestrum not built" >&2; exit 1; }

WORK=$(mktemp -d)
XVFB_PID=""
APP_PID=""
cleanup() {
    [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number to fd 3.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XVFB_PID=$!
for _ in $(seq 200); do [ -s "$WORK/display" ] && break; sleep 0.05; done
[ -s "$WORK/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$WORK/display")" NO_AT_BRIDGE=1 GDK_BACKEND=x11 KESTRUM_FIRST_PAINT=1
# The start-up's update check goes to a closed loopback port.
export KESTRUM_SITE_BASE=http://127.0.0.1:9/Downloads/Apps/

walls=()
cpus=()
for run in $(seq "$RUNS"); do
    log="$WORK/run$run.log"
    start=$EPOCHREALTIME
    "$BUILD/kestrum" "$@" 2>"$log" &
    APP_PID=$!
    painted=""
    for _ in $(seq 2000); do
        painted=$(awk '/first viewport paint at/ {sub(",", "", $6); print $6, $9; exit}' "$log")
        [ -n "$painted" ] && break
        sleep 0.005
    done
    kill "$APP_PID" 2>/dev/null || true
    wait "$APP_PID" 2>/dev/null || true
    APP_PID=""
    [ -n "$painted" ] || { echo "run $run: no paint reported" >&2; cat "$log" >&2; exit 1; }
    read -r at cpu <<<"$painted"
    ms=$(awk -v a="$start" -v b="$at" 'BEGIN { printf "%.1f", (b - a) * 1000 }')
    echo "run $run: $ms ms wall, $cpu ms process CPU"
    walls+=("$ms")
    cpus+=("$cpu")
done
median() { printf '%s\n' "$@" | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }
echo "median: $(median "${walls[@]}") ms wall, $(median "${cpus[@]}") ms process CPU"
