#!/usr/bin/env bash
# Runs one test program on a private Xvfb display with the openbox window manager.
# openbox runs its --startup command once it manages the screen; the test starts only then.
# One run only: a test that needs the window manager waits for what it needs itself.
set -euo pipefail
ready="$(mktemp -u /tmp/kelvara-openbox-ready.XXXXXX)"
trap 'rm -f "$ready"' EXIT
xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
    ready="$1"; shift
    openbox --sm-disable --startup "touch $ready" >/dev/null 2>&1 & wm=$!
    for _ in $(seq 600); do [ -e "$ready" ] && break; sleep 0.1; done
    if [ ! -e "$ready" ]; then echo "with-openbox: openbox did not start" >&2; exit 1; fi
    "$@"; rc=$?
    kill $wm 2>/dev/null
    exit $rc' _ "$ready" "$@"
