#!/usr/bin/env bash
# launcher.exe end to end under Wine: a sample game published by the Linux packforge, served by
# php -S with the real download.php (through the test router, which stalls the big file half way
# so that the run can be seen at work), a copy of launcher.exe configured by packforge.exe under
# Wine, started in a fresh folder on an X server. It must install every file, write data.dat and
# the desktop shortcut, and start the game (a Windows program) when Start is pressed.
#
#   launcher_e2e.sh LAUNCHER_EXE PACKFORGE_EXE GAME_EXE LINUX_PACKFORGE DISPLAY_STATE SHOTS_DIR
# ARABIC=1 configures the launcher with Arabic as its first language (strings and button
# pictures), as a publisher whose players read Arabic would. Exit status 77: no Linux packforge.
set -euo pipefail
launcher_exe=$1
packforge_exe=$2
game_exe=$3
linux_packforge=$4
display_state=$5
shots=$6
root=$(cd "$(dirname "$0")/../.." && pwd)
suffix=${ARABIC:+-ar}

. "$root/tests/gui-win32/e2e_common.sh"

# The game: a Windows program (critical), a file above the big-file threshold, maps, a readme and
# a settings file fetched only once.
game=$work/game
served=$work/served
install="$work/My Games/Varnoth Gold"
mkdir -p "$game/bin" "$game/data/maps" "$game/config" "$served" "$install" "$work/control"
cp "$game_exe" "$game/bin/game.exe"
head -c $((12 * 1024 * 1024)) /dev/urandom >"$game/data/world.pak"
for m in north south; do
    awk -v m="$m" 'BEGIN { for (i = 0; i < 12000; i++) print "map " m " row " i }' >"$game/data/maps/$m.map"
done
printf 'Welcome to Varnoth.\n' >"$game/readme.txt"
printf '[video]\nwidth=1280\n' >"$game/config/options.ini"
"$linux_packforge" publish "$game" "$served" --critical 'bin/*' --once 'config/options.ini' >/dev/null
[ -f "$served/download.php" ] || cp "$root/server/download.php" "$served/download.php"

# The server: the big object stalls once after 5 MiB.
echo "path=/data/world.pak.bz2&times=1&stall=$((5 << 20))&stallms=${STALL_MS:-4000}" >"$work/control/faults"
serve "$served" "$work/control"

# The launcher, configured by packforge.exe under Wine.
cp "$launcher_exe" "$install/launcher.exe"
shortcut="Varnoth E2E$suffix"
configure "$install/launcher.exe" "$shortcut" 'bin\game.exe'
if [ -n "${ARABIC:-}" ]; then
    # Arabic first: its strings at ids 0.., English at 100..; the Arabic button pictures at 50..55.
    awk '/^[0-9]/ { id = $1 + 0; rest = substr($0, length($1) + 1); print (id >= 100 ? id - 100 : id + 100) rest; next }' \
        "$root/assets/strings.txt" >"$work/strings-ar.txt"
    mkdir -p "$work/pack-ar"
    cp "$root"/assets/skin/png/pack/*.png "$work/pack-ar/"
    for i in 50 51 52 53 54 55; do
        cp "$root/assets/skin/png/pack/$((i + 100)).png" "$work/pack-ar/$i.png"
        cp "$root/assets/skin/png/pack/$i.png" "$work/pack-ar/$((i + 100)).png"
    done
    wine "$packforge_exe" strings "$(winepath -w "$install/launcher.exe")" "$(winepath -w "$work/strings-ar.txt")" \
        >>"$work/packforge.log" 2>&1 || fail "packforge.exe strings"
    wine "$packforge_exe" skin "$(winepath -w "$install/launcher.exe")" "$(winepath -w "$work/pack-ar")" \
        >>"$work/packforge.log" 2>&1 || fail "packforge.exe skin"
fi
desktop=$(desktop_folder)
rm -f "$desktop/$shortcut.lnk"

(cd "$install" && exec wine launcher.exe >"$work/launcher.log" 2>&1) &
launcher_pid=$!
window=
find_window() { window=$(xdotool search --onlyvisible --name '^Varnoth$' 2>/dev/null | head -n1); [ -n "$window" ]; }
wait_for 60 find_window || fail "no window"
eval "$(xdotool getwindowgeometry --shell "$window")"
mkdir -p "$shots"
shot() { import -window root -crop 852x700+$X+$Y +repage "$shots/windows-$1$suffix.png"; }
# Written as ".world.pak.<pid>.launcher-part" beside its target.
big_part() {
    local part
    for part in "$install"/data/.world.pak.*.launcher-part; do
        [ -f "$part" ] && [ "$(stat -c %s "$part")" -gt $((4 << 20)) ] && return 0
    done
    return 1
}
if wait_for 60 big_part; then
    sleep 0.5
    shot mid
fi
wait_for 120 test -f "$install/bin/data.dat" || fail "no data.dat"
sleep 1
shot done

# Start: clicked until the launcher has gone (it does nothing while Start is disabled).
gone() { ! kill -0 "$launcher_pid" 2>/dev/null; }
for _ in $(seq 60); do
    xdotool mousemove $((X + 365 + 57)) $((Y + 380 + 58)) click 1
    wait_for 1 gone && break
done
gone || fail "the launcher did not close after Start"
wait "$launcher_pid" || fail "the launcher ended with status $?"
launcher_pid=
wait_for 20 test -f "$install/started.txt" || fail "the game did not start"
expected="started in $(winepath -w "$install")"
[ "$(tr -d '\r' <"$install/started.txt")" = "$expected" ] || fail "the game says: $(cat "$install/started.txt")"

for f in bin/game.exe data/world.pak data/maps/north.map data/maps/south.map readme.txt config/options.ini; do
    cmp -s "$game/$f" "$install/$f" || fail "$f differs from the published one"
done
[ "$(stat -c %s "$install/bin/data.dat")" = 8 ] || fail "data.dat is not 8 bytes"
[ -f "$desktop/$shortcut.lnk" ] || fail "no shortcut $desktop/$shortcut.lnk"
rm -f "$desktop/$shortcut.lnk"
if grep -q '^\[.*\] ' "$work/launcher.log"; then fail "a message box was shown"; fi
echo "launcher.exe installed the game, wrote data.dat and the shortcut, and started the game"
