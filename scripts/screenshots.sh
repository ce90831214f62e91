#!/usr/bin/env bash
# Takes docs/screenshots/{splash,setup,home}.png from the real application on a private Xvfb
# display (1280 x 720, the window's size) with openbox, starting from a fresh home and working
# folder so that the first-run setup shows. Needs a built `kelvara` (argument or build/), Xvfb,
# openbox, xdotool and scrot.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
app="$(realpath "${1:-$here/build/src/app/kelvara}")"
out="$here/docs/screenshots"
mkdir -p "$out"

work="$(mktemp -d)"
mkdir -p "$work/home/Documents" "$work/cwd"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY="$display" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 0.5

(cd "$work/cwd" && QT_QPA_PLATFORM=xcb exec "$app") >/dev/null 2>&1 &
pids+=($!)

window=""
for _ in $(seq 100); do
  window="$(xdotool search --name '^Kelvara$' 2>/dev/null | head -n1 || true)"
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "the window did not appear" >&2; exit 1; }

sleep 0.7
scrot -o "$out/splash.png"
# The splash leads to the setup screen after two seconds on a first start.
sleep 2.5
xdotool mousemove 1270 710
sleep 0.8
scrot -o "$out/setup.png"
# Enter continues with the proposed folder.
xdotool key Return
sleep 1.5
scrot -o "$out/home.png"
echo "Screenshots written to $out"
