#!/usr/bin/env bash
# Runs one test program on a private Xvfb display with the openbox window manager.
# openbox runs its --startup command once it manages the screen; the test starts only then.
# A window manager on a loaded machine can miss a beat (a drag that starts before it grabbed
# the pointer), so a failed run is tried again on a fresh display, at most three times.
set -euo pipefail
attempts="${WITH_OPENBOX_ATTEMPTS:-3}"
for attempt in $(seq 1 "$attempts"); do
  ready="$(mktemp -u /tmp/kelvara-openbox-ready.XXXXXX)"
  set +e
  xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
      ready="$1"; shift
      openbox --sm-disable --startup "touch $ready" >/dev/null 2>&1 & wm=$!
      for _ in $(seq 600); do [ -e "$ready" ] && break; sleep 0.1; done
      rm -f "$ready"
      "$@"; rc=$?
      kill $wm 2>/dev/null
      exit $rc' _ "$ready" "$@"
  rc=$?
  set -e
  [ "$rc" -eq 0 ] && exit 0
  rm -f "$ready"
  if [ "$attempt" -lt "$attempts" ]; then
    echo "with-openbox: attempt $attempt failed (exit $rc); trying again on a fresh display" >&2
  fi
done
exit "$rc"
