#!/usr/bin/env bash
# The Windows launcher's screenshots in docs/: launcher.exe under Wine on Xvfb (over a desktop
# colour, no compositor) in the middle of a download, in English and with Arabic as its first
# language. Each is the Windows end-to-end run (tests/gui-win32/launcher_e2e.sh) with its shots
# kept. Needs the windows preset built and the default preset's packforge.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-windows
export WINEPREFIX=${WINEPREFIX:-$build/wine}
state=$(mktemp -d /tmp/windows-shots.XXXXXX)
trap 'tests/gui-win32/display.sh stop "$state"; rm -rf "$state"' EXIT
tests/gui-win32/display.sh start "$state"
convert -size 8x8 xc:'#4a5866' "$state/desktop.png"
DISPLAY=$(cat "$state/display") display -window root "$state/desktop.png" || true
for language in en ar; do
    ARABIC=$([ $language = ar ] && echo 1 || true) STALL_MS=6000 tests/gui-win32/launcher_e2e.sh \
        "$build/bin/launcher.exe" "$build/bin/packforge.exe" "$build/bin/e2e_game.exe" "$root/build/bin/packforge" \
        "$state" "$state/shots"
done
cp "$state/shots/windows-mid.png" "$state/shots/windows-mid-ar.png" docs/
echo "docs/windows-mid.png docs/windows-mid-ar.png"
