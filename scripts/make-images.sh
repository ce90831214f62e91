#!/usr/bin/env bash
# Regenerates assets/images/png from scripts/make_images.cpp (needs qt6-base-dev; uses the
# Poppins Bold face from the font cache when present).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++20 -fPIC -O1 "$here/scripts/make_images.cpp" -o "$tmp/make_images" \
    $(pkg-config --cflags --libs Qt6Gui)
QT_QPA_PLATFORM=offscreen "$tmp/make_images" "$here/assets/images/png" \
    "$here/.cache/fonts/Poppins-Bold.ttf"
