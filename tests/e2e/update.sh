#!/usr/bin/env bash
# End-to-end test of the update check: the real `kestrum` on a private Xvfb
# display reads its version files from a local web site (KESTRUM_SITE_BASE);
# the Updates rollout is read back with tesseract, the Updates button opens
# the download page in a stand-in browser that records the address, and the
# program is closed while a check waits on a server that never answers.
#
#   tests/e2e/update.sh BUILD_DIR [SOURCE_DIR]
set -euo pipefail

E2E_NAME=update
E2E_TOOLS="tesseract"
# shellcheck source=tests/e2e/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"

SERVER_PIDS=""
trap 'for p in $SERVER_PIDS; do kill "$p" 2>/dev/null || true; done; cleanup' EXIT

# ---- the local site and the stand-in browser ----------------------------------
SITE="$WORK/site/Downloads/Apps"
mkdir -p "$SITE/Kestrum/Update_Info" "$SITE/__AllApps__/Update_Info"
printf '1.0.0.3' >"$SITE/Kestrum/Update_Info/Latest_Version.txt"
printf 'https://site.example/kestrum/download' >"$SITE/Kestrum/Update_Info/Latest_Version_Link.txt"
printf 'https://site.example/apps' >"$SITE/__AllApps__/Update_Info/Latest_Version_Link.txt"

# site.py ROOT PORTFILE [hang]: HTTP on a free port of 127.0.0.1, written to
# PORTFILE once listening; with hang every request is held unanswered and its
# time logged to PORTFILE.hits.
cat >"$WORK/site.py" <<'EOF'
import functools, http.server, os, sys, time
root, portfile = sys.argv[1], sys.argv[2]
hang = len(sys.argv) > 3

class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        if hang:
            with open(portfile + ".hits", "a") as f:
                f.write("%f %s\n" % (time.time(), self.path))
            time.sleep(120)
            return
        super().do_GET()

    def log_message(self, *args):
        pass

srv = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=root))
srv.daemon_threads = True
with open(portfile + ".tmp", "w") as f:
    f.write(str(srv.server_address[1]))
os.rename(portfile + ".tmp", portfile)
srv.serve_forever()
EOF
start_site() {  # start_site NAME [hang]: sets PORT
    python3 "$WORK/site.py" "$WORK/site" "$WORK/$1.port" ${2:-} &
    SERVER_PIDS="$SERVER_PIDS $!"
    wait_until 10 test -s "$WORK/$1.port" || fail "the local site $1 did not start"
    PORT=$(cat "$WORK/$1.port")
}

# GIO opens https addresses with the default handler of the scheme: a desktop
# entry of ours that writes the address to a file.
mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"
printf '#!/bin/sh\necho "$1" >>"%s/opened"\n' "$WORK" >"$WORK/browser.sh"
chmod +x "$WORK/browser.sh"
cat >"$XDG_DATA_HOME/applications/e2e-browser.desktop" <<EOF
[Desktop Entry]
Type=Application
Name=e2e browser
Exec=$WORK/browser.sh %u
MimeType=x-scheme-handler/https;
NoDisplay=true
EOF
printf '[Default Applications]\nx-scheme-handler/https=e2e-browser.desktop\n' >"$XDG_CONFIG_HOME/mimeapps.list"

# Updates rollout (panel coordinates, every rollout rolled down): its client
# area starts at 453 + 22; the version labels at 40 and 80, the button at 110.
UPDATES_Y=475
BUTTON_Y=$((UPDATES_Y + 110))

# ---- a newer version on the site ---------------------------------------------
start_site site
start_app KESTRUM_SITE_BASE="http://127.0.0.1:$PORT/Downloads/Apps/"
size_window 1280 800
shows_newer() {
    local s
    s=$(settle)
    UPDATES=$(pocr "$s" 20 $((UPDATES_Y + 30)) 368 140 6)
    [[ "$UPDATES" == *"CurrentVersion:1.0.0.2LatestVersion:1.0.0.3Thenewversionisavailable..."* ]]
}
wait_until 20 shows_newer || fail "the Updates rollout reads '$UPDATES'"
pass "the Updates rollout shows \"Latest  Version : 1.0.0.3\" and \"The new version is available...\""

click_panel 200 $((BUTTON_Y + 25))
opened() { grep -qx 'https://site.example/kestrum/download' "$WORK/opened" 2>/dev/null; }
wait_until 15 opened || fail "the button did not open the download page (opened: $(cat "$WORK/opened" 2>/dev/null))"
pass "the button opens the download page read from the site"
stop_app

# ---- closing while a check waits on a server that never answers ----------------
# The version file's time-out is 5 s from the first request. An attempt whose
# close came too late to fall inside it (a slow, loaded machine) proves
# nothing and is made again; a program that waits for the time-out before it
# ends fails every attempt.
close_during_check() {  # close_during_check N: 0 done, 2 inconclusive
    start_site "hang$1" hang
    local hits="$WORK/hang$1.port.hits"
    start_app KESTRUM_SITE_BASE="http://127.0.0.1:$PORT/Downloads/Apps/"
    wait_until 10 test -s "$hits" || fail "the program did not ask the site"
    local first_hit close_time exit_time status=0
    first_hit=$(head -1 "$hits" | cut -d' ' -f1)
    focus_main
    # File > Exit, above "Reload On Change": the keys after the menu showed go
    # straight in (each awaited step costs time the check may not have).
    menu_keys F10 Up
    xdotool key Up Return
    wait_until 15 visible_is '^Kestrum$' 2 || fail "closing asked no question"
    close_time=$(date +%s.%N)
    xdotool key alt+n
    wait_until 15 bash -c "! kill -0 $APP_PID 2>/dev/null" || fail "the program did not close during the check"
    exit_time=$(date +%s.%N)
    wait "$APP_PID" || status=$?
    APP_PID=""
    [ "$status" -eq 0 ] || fail "closing during the check exited with status $status"
    ! grep -E "CRITICAL|Segmentation|Aborted|ThreadSanitizer|AddressSanitizer" "$WORK/app.log" ||
        fail "the program reported errors while closing"
    if ! python3 -c "import sys; sys.exit(0 if float(sys.argv[2]) - float(sys.argv[1]) < 4 else 1)" \
        "$first_hit" "$close_time"; then
        return 2
    fi
    # The check was still waiting when the program was gone: the time-out
    # had not run out, and the close took no more than the shutdown's wait.
    python3 -c "import sys; a, c, e = map(float, sys.argv[1:]); sys.exit(0 if e - a < 5 and e - c < 3 else 1)" \
        "$first_hit" "$close_time" "$exit_time" ||
        fail "the program waited for the check before it ended"
}
ATTEMPT=1
until close_during_check $ATTEMPT; do
    [ $ATTEMPT -lt 4 ] || fail "the close never came within the check's time-out (machine too slow)"
    ATTEMPT=$((ATTEMPT + 1))
done
pass "closing during a check that waits on the network ends the program at once (exit status 0)"
