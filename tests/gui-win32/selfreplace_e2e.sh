#!/usr/bin/env bash
# launcher.exe replacing itself under Wine. The published list names a new launcher (the same
# program with other settings, so its digest differs). The old one, started in a folder that holds
# only it, fetches the new one beside itself, writes update.bat, starts it and ends by itself; the
# script puts the new one in place and starts it, and the new one finishes the run: it installs
# the game, published as zstd objects beside the bzip2 self entry, and writes data.dat.
#
#   selfreplace_e2e.sh LAUNCHER_EXE PACKFORGE_EXE LINUX_PACKFORGE DISPLAY_STATE
# Exit status 77: no Linux packforge.
set -euo pipefail
launcher_exe=$1
packforge_exe=$2
linux_packforge=$3
display_state=$4
root=$(cd "$(dirname "$0")/../.." && pwd)

. "$root/tests/gui-win32/e2e_common.sh"

game=$work/game
served=$work/served
staging=$work/staging
install="$work/My Games/Varnoth"
mkdir -p "$game/data" "$served" "$staging" "$install" "$work/control"
head -c $((3 * 1024 * 1024)) /dev/urandom >"$game/data/world.pak"
printf 'Welcome to Varnoth.\n' >"$game/readme.txt"
serve "$served" "$work/control"

desktop=$(desktop_folder)
old_shortcut="Varnoth Replaced E2E"
new_shortcut="Varnoth Replacing E2E"
rm -f "$desktop/$old_shortcut.lnk" "$desktop/$new_shortcut.lnk"
cp "$launcher_exe" "$staging/launcher.exe"
configure "$staging/launcher.exe" "$new_shortcut" 'game.exe'
cp "$launcher_exe" "$install/launcher.exe"
configure "$install/launcher.exe" "$old_shortcut" 'game.exe'
cmp -s "$staging/launcher.exe" "$install/launcher.exe" && fail "the two launchers are the same file"
"$linux_packforge" publish --codec zstd "$game" "$served" --self "$staging/launcher.exe" >/dev/null
[ -f "$served/launcher.exe.bz2" ] && [ -f "$served/data/world.pak.zst" ] || fail "not a zstd publication"
[ -f "$served/download.php" ] || cp "$root/server/download.php" "$served/download.php"

(cd "$install" && exec wine launcher.exe >"$work/old-launcher.log" 2>&1) &
launcher_pid=$!
gone() { ! kill -0 "$launcher_pid" 2>/dev/null; }
wait_for 90 gone || fail "the old launcher did not end"
status=0
wait "$launcher_pid" || status=$?
launcher_pid=
[ "$status" = 0 ] || fail "the old launcher ended with status $status"

# The new launcher, started by update.bat: its window, and its process through the window.
window=
find_window() { window=$(xdotool search --onlyvisible --name '^Varnoth$' 2>/dev/null | head -n1); [ -n "$window" ]; }
wait_for 60 find_window || fail "no window of the new launcher"
new_pid=$(xdotool getwindowpid "$window" 2>/dev/null || true)
[ -n "$new_pid" ] && extra_pids+=("$new_pid")
wait_for 120 test -f "$install/data.dat" || fail "the new launcher wrote no data.dat"
wait_for 20 test ! -e "$install/update.bat" || fail "update.bat is still there"

cmp -s "$staging/launcher.exe" "$install/launcher.exe" || fail "launcher.exe is not the published one"
[ ! -e "$install/launcher.exe.new" ] || fail "launcher.exe.new is left"
for f in data/world.pak readme.txt; do
    cmp -s "$game/$f" "$install/$f" || fail "$f differs from the published one"
done
[ "$(stat -c %s "$install/data.dat")" = 8 ] || fail "data.dat is not 8 bytes"
[ -f "$desktop/$new_shortcut.lnk" ] || fail "the new launcher wrote no shortcut"
rm -f "$desktop/$old_shortcut.lnk" "$desktop/$new_shortcut.lnk"
if grep -q '^\[.*\] ' "$work/old-launcher.log"; then fail "the old launcher showed a message box"; fi
echo "launcher.exe replaced itself through update.bat; the new one installed the game and wrote data.dat"
