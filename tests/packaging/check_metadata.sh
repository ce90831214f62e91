#!/usr/bin/env bash
# check_metadata.sh <app id> <desktop entry> <AppStream metainfo>
# The desktop entry and the metadata pass their validators without a warning, and all of them
# name the program by the same id, which is what matches the window to its menu entry and icon.
set -euo pipefail
id="$1"; desktop="$2"; metainfo="$3"
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

# desktop-file-validate reports warnings on its output but exits 0 for them.
if ! out="$(desktop-file-validate "$desktop" 2>&1)" || [ -n "$out" ]; then
  fail "desktop-file-validate: ${out:-failed}"
fi
# --strict fails on warnings and infos as well; pedantic hints are left out.
if ! out="$(appstreamcli validate --no-net --strict "$metainfo" 2>&1)"; then
  fail "appstreamcli validate: $out"
fi

[ "$(basename "$desktop")" = "$id.desktop" ] || fail "desktop entry file is $(basename "$desktop")"
[ "$(basename "$metainfo")" = "$id.metainfo.xml" ] || fail "metadata file is $(basename "$metainfo")"
grep -qx "Icon=$id" "$desktop" || fail "desktop entry's icon is not $id"
grep -q "<id>$id</id>" "$metainfo" || fail "metadata id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "metadata does not launch $id.desktop"

# The release and its version come from the project, and every screenshot has a caption.
grep -q "<release version=\"$KELVARA_VERSION\" date=\"[0-9]\{4\}-[0-9]\{2\}-[0-9]\{2\}\"" "$metainfo" ||
  fail "metadata has no release $KELVARA_VERSION"
shots="$(grep -c '<screenshot[ >]' "$metainfo" || true)"
captions="$(grep -c '<caption>[^<]' "$metainfo" || true)"
if [ "$shots" -lt 1 ] || [ "$shots" != "$captions" ]; then
  fail "$shots screenshots, $captions captions"
fi

[ "$status" = 0 ] && echo "desktop entry and metadata valid, id $id"
exit "$status"
