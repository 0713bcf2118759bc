# Shared by the converter's end-to-end scripts (sourced, not a test itself):
# the build folder, a temporary folder, pass/fail counting and `run`.
# Expects $1 = BUILD_DIR of the sourcing script.
BUILD=$(cd "$1" && pwd)
CLI="$BUILD/kestrum-cli"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
FAILS=0
fail() { echo "FAIL: $*"; FAILS=$((FAILS + 1)); }
pass() { echo "ok: $*"; }
# run STATUS what -- args...: runs the converter, checks its exit status;
# its output goes to $T/stdout and $T/stderr.
run() {
  local want=$1 what=$2
  shift 3
  "$CLI" "$@" >"$T/stdout" 2>"$T/stderr"
  local got=$?
  if [ "$got" -eq "$want" ]; then pass "$what (exit $got)"; else fail "$what: exit $got, expected $want: $(cat "$T/stderr")"; fi
}
# heightmaps SOURCE_DIR: sets PICS to the third-party height pictures beside
# the checkout (or beside its worktree folder); exits 77 (skipped) without them.
heightmaps() {
  for PICS in "$1/../shared/testdata/heightmaps" "$1/../../shared/testdata/heightmaps" ""; do
    [ -d "$PICS" ] && break
  done
  [ -n "$PICS" ] || { echo "skipped: no shared/testdata/heightmaps beside $1"; exit 77; }
}
