#!/usr/bin/env bash
# End-to-end test of the installable program: builds the Debian package with
# CPack, unpacks it into a fresh root and runs what was installed there (the
# converter's version and a conversion, the desktop program's window under a
# private Xvfb); checks the desktop entry, the software-centre record and the
# package (lintian), and that `make install` / `make uninstall` put the same
# set of files in place and take it away again.
#
#   tests/e2e/package.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

E2E_NAME=package
E2E_TOOLS="cpack dpkg-deb lintian desktop-file-validate appstreamcli xwininfo man"
# shellcheck source=tests/e2e/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"  # BUILD, WORK, a private Xvfb, fail/pass/wait_until
SRC=$(cd "${2:-.}" && pwd)

VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$BUILD/CMakeCache.txt")
[ -n "$VERSION" ] || fail "no project version in $BUILD/CMakeCache.txt"

# ---- the package ----------------------------------------------------------------
cpack -G DEB -B "$WORK/out" --config "$BUILD/CPackConfig.cmake" >"$WORK/cpack.log" 2>&1 ||
    fail "cpack: $(tail -20 "$WORK/cpack.log")"
DEB="$WORK/out/kestrum_${VERSION}_$(dpkg --print-architecture).deb"
[ -f "$DEB" ] || fail "no $DEB: $(ls "$WORK/out")"
pass "package $(basename "$DEB")"
dpkg-deb -f "$DEB" Depends | grep -q 'libgtk-3-0' && dpkg-deb -f "$DEB" Depends | grep -q 'libc6' &&
    pass "dependencies from the linked libraries" || fail "Depends: $(dpkg-deb -f "$DEB" Depends)"

ROOT="$WORK/root"
dpkg-deb -x "$DEB" "$ROOT"
(cd "$ROOT" && find . ! -type d | sed 's|^\./usr/||' | sort) >"$WORK/deb.list"
expected="bin/kestrum
bin/kestrum-cli
share/applications/kestrum.desktop
share/doc/kestrum/changelog.gz
share/doc/kestrum/copyright
share/icons/hicolor/scalable/apps/kestrum.svg
share/man/man1/kestrum-cli.1.gz
share/man/man1/kestrum.1.gz
share/metainfo/io.kestrum.Kestrum.metainfo.xml"
[ "$(cat "$WORK/deb.list")" = "$expected" ] && pass "package contents" ||
    fail "package contents:$(diff <(echo "$expected") "$WORK/deb.list")"

# Nothing installed names the source or the build folder.
for f in "$ROOT"/usr/bin/* "$ROOT"/usr/share/applications/* "$ROOT"/usr/share/metainfo/*; do
    if grep -qaF -e "$SRC" -e "$BUILD" "$f"; then fail "$f names $SRC or $BUILD"; fi
done
pass "no build paths in the installed files"

# The manual pages are the programs' --help.
for prog in kestrum kestrum-cli; do
    page=$(zcat "$ROOT/usr/share/man/man1/$prog.1.gz" | man -l - 2>/dev/null | tr -s ' \n' ' ')
    "$BUILD/$prog" --help | grep -oE -- '--[a-z][a-z-]+' | sort -u | while read -r opt; do
        grep -qF -- "$opt" <<<"$page" || fail "$prog.1 lacks $opt"
    done
    grep -qF "$VERSION" <<<"$page" || fail "$prog.1 does not name version $VERSION"
done
pass "manual pages follow --help"

desktop-file-validate "$ROOT/usr/share/applications/kestrum.desktop" || fail "desktop-file-validate"
pass "desktop entry valid"
appstreamcli validate --no-net "$ROOT/usr/share/metainfo/io.kestrum.Kestrum.metainfo.xml" >"$WORK/as.log" 2>&1 ||
    fail "appstreamcli: $(cat "$WORK/as.log")"
grep -q "<release version=\"$VERSION\"" "$ROOT/usr/share/metainfo/io.kestrum.Kestrum.metainfo.xml" ||
    fail "metainfo release is not $VERSION"
pass "software-centre record valid"
lintian --fail-on error --tag-display-limit 0 "$DEB" >"$WORK/lintian.log" 2>&1 || fail "lintian: $(cat "$WORK/lintian.log")"
grep -q '^E:' "$WORK/lintian.log" && fail "lintian: $(cat "$WORK/lintian.log")"
pass "lintian: no errors ($(grep -c '^[WI]:' "$WORK/lintian.log" || true) warnings/infos)"

# ---- the installed converter, away from the tree ---------------------------------
CLEAN_ENV=(env -i -C / "PATH=/usr/bin:/bin" "HOME=$WORK" "LANG=C.UTF-8")
out=$("${CLEAN_ENV[@]}" "$ROOT/usr/bin/kestrum-cli" --version)
[ "$out" = "$VERSION" ] && pass "installed kestrum-cli --version" || fail "installed --version: '$out'"
PIC="$SRC/tests/data/pictures/grey16.tif"
"${CLEAN_ENV[@]}" "$ROOT/usr/bin/kestrum-cli" "$PIC" -o "$WORK/installed.png" --preview-out "$WORK/installed_preview.png" ||
    fail "installed conversion"
"$BUILD/kestrum-cli" "$PIC" -o "$WORK/built.png" --preview-out "$WORK/built_preview.png"
cmp -s "$WORK/installed.png" "$WORK/built.png" && cmp -s "$WORK/installed_preview.png" "$WORK/built_preview.png" &&
    pass "installed conversion equals the built one" || fail "installed conversion differs from the built one"

# ---- the installed desktop program shows its window -----------------------------
"${CLEAN_ENV[@]}" "DISPLAY=$DISPLAY" NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory \
    "XDG_DATA_HOME=$WORK/data" "XDG_CONFIG_HOME=$WORK/config" "XDG_CACHE_HOME=$WORK/cache" \
    "$ROOT/usr/bin/kestrum" >"$WORK/app.log" 2>&1 &
APP_PID=$!
wait_until 30 visible_is '^Kestrum$' 1 || fail "no Kestrum window"
WIN=$(xdotool search --onlyvisible --name '^Kestrum$' | head -1)
painted() {
    import -window "$WIN" "$WORK/win.png" 2>/dev/null &&
        [ "$(convert "$WORK/win.png" -format '%[fx:maxima>0.1]' info:)" = 1 ]
}
wait_until 20 painted || fail "the window stays black"
pass "installed kestrum shows its window ($(xwininfo -id "$WIN" | awk '/Width|Height/ {printf "%s ", $2}'))"
kill "$APP_PID"
APP_PID=""

# ---- make install PREFIX=... / make uninstall: the same set, then nothing ----------
PREFIX="$WORK/prefix"
cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null
(cd "$PREFIX" && find . ! -type d | sed 's|^\./||' | sort) >"$WORK/install.list"
cmp -s "$WORK/install.list" "$WORK/deb.list" && pass "install puts the package's files in place" ||
    fail "install differs from the package:$(diff "$WORK/deb.list" "$WORK/install.list")"
bash "$SRC/tools/package/uninstall.sh" "$BUILD" "$PREFIX" >/dev/null
left=$(cd "$PREFIX" && find . ! -type d)
[ -z "$left" ] && [ ! -d "$PREFIX/share/doc/kestrum" ] && pass "uninstall removes them" || fail "left after uninstall: $left"
echo "all package checks passed"
