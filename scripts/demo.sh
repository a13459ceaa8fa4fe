#!/usr/bin/env bash
# The demo: installs what is missing, builds, publishes a small sample game with packforge, serves
# it with PHP's built-in server on loopback, configures a copy of the launcher for it and runs that
# copy in a new installation folder. With a display the window is yours: watch the update, then
# press Start. Without one it runs under Xvfb, takes screenshots and presses Start itself.
# Everything it makes lives in one temporary folder, printed at the end (KEEP=1 keeps it).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target launcher packforge

work=$(mktemp -d /tmp/varnoth-demo.XXXXXX)
game=$work/game       # what the publisher ships
served=$work/served   # what the web server hands out
install=$work/install # the player's new installation folder
home=$work/home       # the player's home (desktop shortcut)
mkdir -p "$game/bin" "$game/data/maps" "$game/config" "$served" "$install" "$home/Desktop"
server_pid=
cleanup()
{
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
    if [ "${KEEP:-0}" = 1 ]; then echo "kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

echo "== the sample game"
# The game: a tiny program that says where it was started.
cat >"$game/bin/varnoth" <<'EOF'
#!/bin/sh
echo "Varnoth started in $(pwd) at $(date)" | tee varnoth-started.txt
EOF
chmod +x "$game/bin/varnoth"
head -c $((10 * 1024 * 1024)) /dev/urandom >"$game/data/world.pak" # above 9 MiB: fetched on its own
for m in north south east west; do
    awk -v m="$m" 'BEGIN { for (i = 0; i < 12000; i++) print "map " m " row " i }' >"$game/data/maps/$m.map"
done
printf 'Welcome to Varnoth.\n' >"$game/readme.txt"
printf '[video]\nwidth=1280\nheight=720\n' >"$game/config/options.ini" # once: the player's own

echo "== publish"
build/bin/packforge publish "$game" "$served" --critical 'bin/*' --once 'config/options.ini'

echo "== serve"
port=
for p in $(shuf -i 20000-60000 -n 50); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then port=$p; break; fi
done
[ -n "$port" ] || { echo "no free port" >&2; exit 1; }
php -S "127.0.0.1:$port" -t "$served" >"$work/php.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
    curl -sf "http://127.0.0.1:$port/files.xml" >/dev/null && break
    sleep 0.1
done
echo "serving $served at http://127.0.0.1:$port/"

echo "== configure a copy of the launcher"
cp build/bin/launcher "$install/launcher"
build/bin/packforge settings "$install/launcher" --address "http://127.0.0.1:$port/" \
    --game-path bin/varnoth --shortcut-name "Varnoth"

cd "$install"
if [ -n "${DISPLAY:-}" ]; then
    echo "== run (the window is on your display; press Start when it is done)"
    HOME=$home ./launcher || true
else
    echo "== run under Xvfb (no display)"
    shots=$root/build/demo
    mkdir -p "$shots"
    HOME=$home xvfb-run -a -s "-screen 0 1100x800x24" bash -c '
        set -u
        ./launcher 2>launcher.log &
        pid=$!
        win=
        for _ in $(seq 100); do
            win=$(xdotool search --onlyvisible --name "^Varnoth$" | head -n1)
            [ -n "$win" ] && break
            sleep 0.1
        done
        eval "$(xdotool getwindowgeometry --shell "$win")"
        shot() { import -window root -crop 900x740+$((X - 24))+$((Y - 20)) +repage "'"$shots"'/launcher-$1.png"; }
        sleep 1
        shot start
        for _ in $(seq 600); do [ -f bin/data.dat ] && break; sleep 0.1; done
        sleep 1
        shot done
        xdotool mousemove $((X + 422)) $((Y + 438)) click 1
        for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
        wait $pid
    '
    echo "screenshots: $shots/launcher-start.png $shots/launcher-done.png"
fi

echo "== the installation"
find . -type f | sort
[ -f varnoth-started.txt ] && cat varnoth-started.txt
ls "$home/Desktop"
