#!/usr/bin/env bash
# Runs a test program as an unprivileged user when started as root, so that folder permissions
# (an unreadable or read-only folder) really refuse access. Falls back to the current user when
# the unprivileged user cannot reach the program.
set -euo pipefail
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null &&
   setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$1" 2>/dev/null; then
  exec setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
fi
exec "$@"
