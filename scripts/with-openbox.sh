#!/usr/bin/env bash
# Runs one test program on a private Xvfb display with the openbox window manager.
set -euo pipefail
exec xvfb-run -a -s "-screen 0 1920x1080x24" bash -c 'openbox >/dev/null 2>&1 & wm=$!; sleep 0.5; "$@"; rc=$?; kill $wm 2>/dev/null; exit $rc' _ "$@"
