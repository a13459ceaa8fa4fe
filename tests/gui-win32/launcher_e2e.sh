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
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d}
suffix=${ARABIC:+-ar}

if [ ! -x "$linux_packforge" ]; then
    echo "no Linux packforge at $linux_packforge (build the default preset first)" >&2
    exit 77
fi
if [ -f "$display_state/display" ]; then
    export DISPLAY=$(cat "$display_state/display")
fi
[ -n "${DISPLAY:-}" ] || { echo "no X server" >&2; exit 1; }

work=$(mktemp -d /tmp/launcher-e2e-win.XXXXXX)
php_pid=
launcher_pid=
cleanup()
{
    [ -n "$launcher_pid" ] && kill "$launcher_pid" 2>/dev/null || true
    # PHP's workers are children of the server: the whole group goes.
    [ -n "$php_pid" ] && kill -- "-$php_pid" 2>/dev/null || true
    if [ "${KEEP:-0}" = 1 ]; then echo "kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
fail()
{
    echo "FAIL: $*" >&2
    echo "--- launcher output ---" >&2
    cat "$work/launcher.log" >&2 2>/dev/null || true
    echo "--- server log ---" >&2
    tail -20 "$work/php.log" >&2 2>/dev/null || true
    exit 1
}
wait_for() # SECONDS COMMAND...: true once the command succeeds
{
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.2
    done
}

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
port=
for p in $(shuf -i 20000-60000 -n 50); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then port=$p; break; fi
done
[ -n "$port" ] || fail "no free port"
(cd "$served" && LAUNCHER_FIXTURE_DIR=$work/control PHP_CLI_SERVER_WORKERS=4 exec setsid php -d display_errors=stderr \
    -S "127.0.0.1:$port" -t "$served" "$root/tests/support/router.php" >"$work/php.log" 2>&1) &
php_pid=$!
wait_for 15 curl -sf -o /dev/null "http://127.0.0.1:$port/files.xml" || fail "the server did not start"

# The launcher, configured by packforge.exe under Wine.
cp "$launcher_exe" "$install/launcher.exe"
shortcut="Varnoth E2E$suffix"
wine "$packforge_exe" settings "$(winepath -w "$install/launcher.exe")" --address "http://127.0.0.1:$port/" \
    --game-path 'bin\game.exe' --shortcut-name "$shortcut" >"$work/packforge.log" 2>&1 ||
    { cat "$work/packforge.log" >&2; fail "packforge.exe settings"; }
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
desktop=$(winepath -u "$(wine cmd /c 'echo %USERPROFILE%\Desktop' | tr -d '\r')")
rm -f "$desktop/$shortcut.lnk"

(cd "$install" && exec wine launcher.exe >"$work/launcher.log" 2>&1) &
launcher_pid=$!
window=
find_window() { window=$(xdotool search --onlyvisible --name '^Varnoth$' 2>/dev/null | head -n1); [ -n "$window" ]; }
wait_for 60 find_window || fail "no window"
eval "$(xdotool getwindowgeometry --shell "$window")"
mkdir -p "$shots"
shot() { import -window root -crop 852x700+$X+$Y +repage "$shots/windows-$1$suffix.png"; }
part="$install/data/.world.pak.launcher-part"
big_part() { [ -f "$part" ] && [ "$(stat -c %s "$part")" -gt $((4 << 20)) ]; }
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
