#!/usr/bin/env bash
# Removes what `cmake --install BUILD_DIR --prefix PREFIX` (make install) put
# there: the list comes from running the same install into a scratch folder,
# so it needs no record of an earlier install. Honours DESTDIR like the install.
#
#   tools/package/uninstall.sh BUILD_DIR PREFIX
set -euo pipefail
build=$1
prefix=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" >/dev/null
(cd "$stage/$prefix" && find . ! -type d) | while IFS= read -r f; do
    rm -fv -- "${DESTDIR:-}$prefix/${f#./}"
done
# The program's own folders go when empty; shared ones (bin, share/man...) stay.
(cd "$stage/$prefix" && find . -depth -type d -name kestrum) | while IFS= read -r d; do
    rmdir --ignore-fail-on-non-empty -- "${DESTDIR:-}$prefix/${d#./}" 2>/dev/null || true
done
