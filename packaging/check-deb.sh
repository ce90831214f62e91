#!/usr/bin/env bash
# check-deb.sh <package.deb>: the package holds exactly the files in deb-contents.txt with the
# right modes and owner, declares what it needs, installs a program that starts from where the
# package puts it, and passes lintian with no error other than those about the copyright file
# (the licence is not chosen yet). Warnings are listed, not fatal. Nothing is installed on the
# system: the package is unpacked into a temporary folder.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
deb="$1"
version="$(sed -n 's/^project(Kelvara VERSION \([0-9.]*\).*/\1/p' "$here/../CMakeLists.txt")"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

# Contents: every path that is not a folder, compared with the committed list.
dpkg-deb --contents "$deb" >"$tmp/contents"
awk '$1 !~ /^d/ { p = $6; sub(/^\.\//, "/", p); print p }' "$tmp/contents" | LC_ALL=C sort >"$tmp/files"
if ! diff -u "$here/deb-contents.txt" "$tmp/files" >"$tmp/diff"; then
  fail "contents differ from packaging/deb-contents.txt:"; cat "$tmp/diff" >&2
fi
while read -r mode owner _ _ _ path _; do
  case "$mode" in d*) continue ;; esac
  path="${path#.}"
  want=-rw-r--r--
  case "$path" in /usr/bin/* | /usr/libexec/*) want=-rwxr-xr-x ;; esac
  [ "$mode" = "$want" ] || fail "$path has mode $mode, not $want"
  [ "$owner" = root/root ] || fail "$path is owned by $owner"
done <"$tmp/contents"

# Fields: the version is the project's, and the run-time needs are declared.
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = kelvara ] || fail "package name $(field Package)"
[ "$(field Version)" = "$version" ] || fail "version $(field Version), project has $version"
[ -n "$(field Section)" ] || fail "no section"
[[ "$(field Maintainer)" == *"<"*"@"*">" ]] || fail "maintainer $(field Maintainer)"
depends="$(field Depends)"
for need in libc6 libqt6widgets6 libqt6gui6 libqt6core6 libssl3 fonts-material-design-icons-iconfont; do
  [[ "$depends" == *"$need"* ]] || fail "Depends lacks $need: $depends"
done
[[ "$(field Recommends)" == *hunspell-dictionary* ]] || fail "Recommends names no spelling dictionary"
[ "$(field Description | wc -l)" -ge 3 ] || fail "no long description"

# Unpacked, the menu entry's launcher exists and leads to the program, and the tool runs.
dpkg-deb -x "$deb" "$tmp/root"
exec_line="$(sed -n 's/^Exec=//p' "$tmp/root/usr/share/applications/"*.desktop)"
[ -x "$tmp/root$exec_line" ] || fail "the menu entry starts $exec_line, which the package lacks"
# shellcheck disable=SC2016 # the launcher's own text, matched literally
target="$(sed -n 's/^exec "$here\/\(.*\)" "\$@"$/\1/p' "$tmp/root$exec_line")"
[ -x "$(dirname "$tmp/root$exec_line")/$target" ] || fail "the launcher starts $target, not in the package"
if ! out="$("$tmp/root/usr/bin/kelvara-note" --help)" || [[ "$out" != Usage:* ]]; then
  fail "kelvara-note --help from the package: $out"
fi

# lintian: errors fail unless they are about the copyright file; warnings are shown.
lintian --tag-display-limit 0 "$deb" >"$tmp/lintian" 2>&1 || true
if grep -q '^E: ' "$tmp/lintian"; then
  if grep '^E: ' "$tmp/lintian" | grep -v copyright >"$tmp/errors"; then
    fail "lintian errors:"; cat "$tmp/errors" >&2
  fi
fi
if grep -q '^[EW]: ' "$tmp/lintian"; then
  echo "lintian says (errors about the copyright file are expected):"
  grep '^[EW]: ' "$tmp/lintian"
fi

if [ "$status" = 0 ]; then
  echo "$(basename "$deb"): $(wc -l <"$tmp/files") files as listed, fields and lintian fine"
fi
exit "$status"
