#!/usr/bin/env bash
# launcher.exe under Wine whose first request fails at once: the box must come up over the shown
# window, also when the run then ends the program. The run starts while the window is made, so
# this is a race: each case goes a few rounds.
#
#   box_e2e.sh LAUNCHER_EXE PACKFORGE_EXE DISPLAY_STATE
set -euo pipefail
launcher_exe=$1
packforge_exe=$2
display_state=$3
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d}
if [ -f "$display_state/display" ]; then
    export DISPLAY=$(cat "$display_state/display")
fi
[ -n "${DISPLAY:-}" ] || { echo "no X server" >&2; exit 1; }

work=$(mktemp -d /tmp/launcher-box-win.XXXXXX)
php_pid=
launcher_pid=
cleanup()
{
    [ -n "$launcher_pid" ] && kill "$launcher_pid" 2>/dev/null || true
    [ -n "$php_pid" ] && kill -- "-$php_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail()
{
    echo "FAIL: $*" >&2
    cat "$work/launcher.log" >&2 2>/dev/null || true
    exit 1
}
wait_for() # SECONDS COMMAND...: true once the command succeeds
{
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.1
    done
}
free_port()
{
    for p in $(shuf -i 20000-60000 -n 50); do
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then echo "$p"; return; fi
    done
    fail "no free port"
}

# A list whose self entry is damaged: its box ends the program once answered.
mkdir -p "$work/served" "$work/install"
printf '<files><self path="x" hash="abc" size="1"/></files>' >"$work/served/files.xml"
served_port=$(free_port)
(cd "$work/served" && exec setsid php -S "127.0.0.1:$served_port" >"$work/php.log" 2>&1) &
php_pid=$!
wait_for 15 curl -sf -o /dev/null "http://127.0.0.1:$served_port/files.xml" || fail "the server did not start"
dead_port=$(free_port)

is_layer() { [ "$(xdotool getwindowgeometry --shell "$1" 2>/dev/null | grep -E '^(WIDTH|HEIGHT)=' | tr '\n' ' ')" = "WIDTH=852 HEIGHT=700 " ]; }
box=
find_box() # CAPTION: a mapped window with this caption that is not one of the layers
{
    box=
    for w in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
        is_layer "$w" || { box=$w; return 0; }
    done
    return 1
}

for case in "$dead_port|Unable to download..." "$served_port|Varnoth"; do
    port=${case%%|*}
    caption=${case#*|}
    cp "$launcher_exe" "$work/install/launcher.exe"
    wine "$packforge_exe" settings "$(winepath -w "$work/install/launcher.exe")" \
        --address "http://127.0.0.1:$port/" --game-path 'game.exe' --no-shortcut 1 >"$work/packforge.log" 2>&1 ||
        { cat "$work/packforge.log" >&2; fail "packforge.exe settings"; }
    for round in 1 2 3; do
        (cd "$work/install" && exec wine launcher.exe >"$work/launcher.log" 2>&1) &
        launcher_pid=$!
        wait_for 60 find_box "$caption" || fail "$caption, round $round: no box"
        layers=0
        for w in $(xdotool search --onlyvisible --name '^Varnoth$' 2>/dev/null); do
            is_layer "$w" && layers=$((layers + 1))
        done
        [ "$layers" = 2 ] || fail "$caption, round $round: the box came up over $layers shown layers of 2"
        xdotool windowfocus --sync "$box" key Return 2>/dev/null || true
        wait_for 5 bash -c "! kill -0 $launcher_pid 2>/dev/null" || kill "$launcher_pid" 2>/dev/null || true
        wait "$launcher_pid" 2>/dev/null || true
        launcher_pid=
        # Gone from the screen before the next start: one launcher runs in a folder.
        wait_for 20 bash -c "! xdotool search --onlyvisible --name '^Varnoth\$' >/dev/null 2>&1" ||
            fail "$caption, round $round: the launcher did not end"
        echo "$caption, round $round: the box came up over the shown window"
    done
done
