#!/usr/bin/env bash
# launcher.exe under Wine whose first request fails at once: the box must come up over the shown
# window, also when the run then ends the program. The run starts while the window is made, so
# this is a race: each case goes a few rounds.
#
#   box_e2e.sh LAUNCHER_EXE PACKFORGE_EXE LINUX_PACKFORGE DISPLAY_STATE
# Exit status 77: no Linux packforge.
set -euo pipefail
launcher_exe=$1
packforge_exe=$2
linux_packforge=$3
display_state=$4
root=$(cd "$(dirname "$0")/../.." && pwd)

. "$root/tests/gui-win32/e2e_common.sh"

# A list whose self entry is damaged: its box ends the program once answered.
mkdir -p "$work/served" "$work/control" "$work/install"
printf '<files><self path="x" hash="abc" size="1"/></files>' >"$work/served/files.xml"
# Nothing listens on the port of a server that has gone.
serve "$work/control" "$work/control"
dead_port=$port
kill -- "-$php_pid"
php_pid=
serve "$work/served" "$work/control"
served_port=$port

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
no_layer() { ! xdotool search --onlyvisible --name '^Varnoth$' >/dev/null 2>&1; }

for case in "$dead_port|Unable to download..." "$served_port|Varnoth"; do
    port=${case%%|*}
    caption=${case#*|}
    cp "$launcher_exe" "$work/install/launcher.exe"
    configure "$work/install/launcher.exe" "" 'game.exe'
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
        wait_for 20 no_layer || fail "$caption, round $round: the launcher did not end"
        echo "$caption, round $round: the box came up over the shown window"
    done
done
