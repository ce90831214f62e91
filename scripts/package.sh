#!/usr/bin/env bash
# package.sh [build-dir]: builds Kelvara and its Debian package, and prints the package's path.
# Without a folder it builds in build-pkg, tests left out; given an existing build folder (the
# test run passes build-test) it reuses what is already built there.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Only the package's path goes to stdout, so a caller can take it from there.
"$here/scripts/setup.sh" >&2

if [ $# -ge 1 ]; then
  dir="$(cd "$1" 2>/dev/null && pwd || echo "$1")"
  "$here/scripts/build.sh" "$dir" -DCMAKE_INSTALL_PREFIX=/usr >&2
else
  dir="$here/build-pkg"
  "$here/scripts/build.sh" "$dir" -DKELVARA_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr >&2
fi

rm -f "$dir"/kelvara_*.deb
log="$dir/cpack.log"
if ! (cd "$dir" && cpack -G DEB -B "$dir") >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
debs=("$dir"/kelvara_*.deb)
[ -f "${debs[0]}" ] || { cat "$log" >&2; exit 1; }
echo "${debs[0]}"
