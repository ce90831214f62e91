#!/usr/bin/env bash
# e2e.sh SETUP.exe [BARE-WINDOW.exe]
# The installed program as a user meets it, under Wine on Xvfb with openbox: the installer
# installs silently into a fresh Wine prefix, the installed kelvara.exe is started as its
# Start-menu shortcut starts it (in its own folder), the setup screen is accepted, a note is
# created and saved through the window, decrypted with openssl here, saved again (replacing
# it), a note with a title beyond ASCII is saved, and no temporary file is left. Prints the time
# from start to the first window, and, given a bare Qt window built with the same kit, the same
# for it, three times each, interleaved. Run inside scripts/with-openbox.sh.
set -euo pipefail
setup="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
# No Linux menu entries or desktop files for the shortcuts the installer makes.
export WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml="
export WINEPREFIX="$(mktemp -d /tmp/kelvara-e2e.XXXXXX)"
trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
fail() { echo "e2e: $*" >&2; scrot -o /tmp/kelvara-e2e-failure.png 2>/dev/null || true; exit 1; }
step() { echo "e2e: $*"; }

"$(dirname "${BASH_SOURCE[0]}")/wine-prefix.sh" "$WINEPREFIX"
wine "$setup" /S || fail "the installer failed"
c="$WINEPREFIX/drive_c"
program="$c/Program Files/Kelvara"
[ -f "$program/kelvara.exe" ] || fail "kelvara.exe is not installed"
[ -f "$c/ProgramData/Microsoft/Windows/Start Menu/Programs/Kelvara/Kelvara.lnk" ] ||
  fail "no Start-menu shortcut"
wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvara' /v UninstallString \
  >/dev/null 2>&1 || fail "no Uninstall entry"
step "installed"

user="$(ls "$c/users" | grep -v -x -e Public | head -1)"
notes="$c/users/$user/Documents/kelvara/notes"
settings="$c/users/$user/AppData/Roaming/Kelvara"

# Waits (at most 30 s) until no window named $1 is left: an ended program's window can stay
# mapped for a moment, and a search that meets it as it goes fails with an X error.
gone() {
  for _ in $(seq 300); do
    xdotool search --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  fail "a window named $1 stayed after its program ended"
}
# The newest visible window named $1, looked for until one answers (at most 60 s).
window_named() {
  local found
  for _ in $(seq 600); do
    found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1) || found=""
    [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.1
  done
  fail "no window named $1"
}

# Milliseconds from start to the first visible window named $2 of the program $1 (started in
# its folder), which is then ended.
time_to_window() {
  local t0 t1
  t0=$(date +%s%N)
  (cd "$(dirname "$1")" && wine "$(basename "$1")" >/dev/null 2>&1 &)
  # Looked for every 20 ms: xdotool's own --sync waits half a second between looks.
  until xdotool search --onlyvisible --name "$2" >/dev/null 2>&1; do sleep 0.02; done
  t1=$(date +%s%N)
  wineserver -k 2>/dev/null || true
  gone "$2"
  echo $(( (t1 - t0) / 1000000 ))
}
if [ -n "${2:-}" ]; then
  bare="$c/bare/$(basename "$2")"
  mkdir -p "$c/bare"
  cp "$2" "$bare"
  # The same DLLs and plugins as the installed program.
  cp -r "$program"/*.dll "$program/platforms" "$program/styles" "$c/bare/"
  # The first start of each warms the prefix; the figures are the three after it.
  time_to_window "$bare" '^Bare Qt window$' >/dev/null
  time_to_window "$program/kelvara.exe" '^Kelvara$' >/dev/null
  rm -rf "$settings"
  k=() b=()
  for _ in 1 2 3; do
    b+=("$(time_to_window "$bare" '^Bare Qt window$')")
    k+=("$(time_to_window "$program/kelvara.exe" '^Kelvara$')")
    rm -rf "$settings"
  done
  echo "e2e: start to first window, ms: kelvara ${k[*]}; bare Qt window ${b[*]}"
fi

(cd "$program" && wine kelvara.exe >/dev/null 2>&1 &)
win=$(window_named '^Kelvara$')

key() { xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true; xdotool key --delay 60 "$@"; }
typed() { xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true; xdotool type --delay 60 "$1"; }
wait_for() { for _ in $(seq 150); do eval "$1" && return 0; sleep 0.2; done; fail "$2"; }
decrypt() { base64 -d "$1" | openssl enc -d -aes-256-ecb -K "$(printf '%-32s' "$2" | xxd -p -c 64)"; }
save_with() { key ctrl+s; sleep 1.5; typed "$1"; key Tab; typed "$1"; key Return; }

# The splash holds 2 s, then the setup screen proposes Documents\kelvara\notes: Enter accepts.
sleep 4
key Return
wait_for '[ -f "$settings/config.json" ]' "config.json was not written in %APPDATA%\\Kelvara"
[ ! -e "$program/config.json" ] || fail "config.json was written in the program's folder"
step "setup accepted; config.json in AppData\\Roaming\\Kelvara"
sleep 3

password="e2e-secret-1"
key ctrl+n; sleep 1
typed "Shopping"; key Return; typed "Milk and bread"
save_with "$password"
wait_for '[ -f "$notes/Shopping.txt" ]' "the note was not saved"
decrypt "$notes/Shopping.txt" "$password" | grep -q 'Milk and bread' || fail "the note does not decrypt"
step "saved; decrypts with openssl"

sleep 2
key ctrl+End; typed " and tea"
save_with "$password"
wait_for 'decrypt "$notes/Shopping.txt" "$password" 2>/dev/null | grep -q "and tea"' \
  "the second save did not replace the note"
[ "$(ls "$notes" | wc -l)" = 1 ] || fail "the second save left more than one file: $(ls "$notes")"
step "saved again over the same file"

sleep 2
key ctrl+n; sleep 1
# xdotool cannot type beyond ASCII through Wine's keyboard map: the title is pasted, as a
# user pastes text copied elsewhere.
printf '%s' "Grüße 東京" | xclip -selection clipboard -i
sleep 0.5
key ctrl+v; key Return; typed "Hallo"
save_with "$password"
wait_for '[ -f "$notes/Grüße 東京.txt" ]' "the note titled beyond ASCII was not saved ($(ls "$notes"))"
decrypt "$notes/Grüße 東京.txt" "$password" | grep -q Hallo || fail "that note does not decrypt"
step "a title beyond ASCII saves"

left="$(find "$notes" "$settings" -name '.kelvara-save-*' | wc -l)"
[ "$left" = 0 ] || fail "temporary files were left: $left"
step "nothing temporary left"

wineserver -k 2>/dev/null || true
wine "$program/uninstall.exe" /S >/dev/null 2>&1 || true
wait_for '[ ! -f "$program/kelvara.exe" ]' "the uninstaller left the program"
[ -f "$notes/Shopping.txt" ] || fail "the uninstaller took the notes"
step "uninstalled; the notes stay"
echo "e2e: passed"
