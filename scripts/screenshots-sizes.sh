#!/usr/bin/env bash
# Takes docs/screenshots/workspace-{800,1040,1280}.png: the workspace with a store of 300
# notes in 30 folders and five tabs open, at the smallest window, a narrow one and the default
# size. Same set-up as screenshots.sh (private Xvfb with openbox, fresh home and working
# folder); config.json in the working folder names the store, so no setup screen shows.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
app="$(realpath "${1:-$here/build/src/app/kelvara}")"
out="$here/docs/screenshots"
mkdir -p "$out"

work="$(mktemp -d)"
mkdir -p "$work/home/Documents" "$work/cwd"
notes="$work/notes"
password="password1"
key="$(printf '%-32s' "$password" | xxd -p -c 64)"
for f in $(seq -w 1 30); do
  mkdir -p "$notes/Project $f"
  for n in $(seq -w 1 10); do
    printf '%s' "[{\"insert\":\"Notes of project $f, page $n\\n\"}]" |
      openssl enc -aes-256-ecb -K "$key" -a -A > "$notes/Project $f/Note $n.txt"
  done
done
printf '{"dataPath":"%s"}' "$notes" > "$work/cwd/config.json"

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
  window="$(xdotool search --onlyvisible --name '^Kelvara$' 2>/dev/null | head -n1 || true)"
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "the window did not appear" >&2; exit 1; }
sleep 3.5 # the splash

# Five notes through the search: "Note 0<n>" lists Project 01's page first.
for n in 1 2 3 4 5; do
  xdotool key ctrl+f
  xdotool type --delay 30 "Note 0$n"
  sleep 1
  xdotool key Tab Down Return
  sleep 0.8
  xdotool type --delay 30 "$password"
  xdotool key Return
  sleep 1
done
xdotool key ctrl+f BackSpace Escape
sleep 1
xdotool key ctrl+Tab # the tree reveals the active note's row
sleep 0.8

for size in 800x560 1040x700 1280x720; do
  xdotool windowmove "$window" 0 0 windowsize "$window" "${size%x*}" "${size#*x}"
  sleep 1.2
  xdotool mousemove 5 715
  sleep 0.5
  scrot -o -a "0,0,${size%x*},${size#*x}" "$out/workspace-${size%x*}.png"
done
echo "Screenshots written to $out"
