#!/usr/bin/env bash
# Sets up, builds and starts Kelvara. Without a display it starts under xvfb-run.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/setup.sh"
"$here/scripts/build.sh" "$here/build" -DKELVARA_BUILD_TESTS=OFF
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a "$here/build/src/app/kelvara"
fi
exec "$here/build/src/app/kelvara"
