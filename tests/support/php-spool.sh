#!/usr/bin/env bash
# Starts PHP servers on the Linux side for tests that run under Wine (support/os/win32/PhpProcess.cpp).
#   php-spool.sh start SPOOL   starts the spool in the background (CTest fixture setup)
#   php-spool.sh stop SPOOL    ends the spool and every server it started (fixture cleanup)
# A test asks for a server with ID.start (NUL-ended fields: folder, output file, number of
# variables, NAME=value..., arguments); the spool answers ID.pid, then ID.exited when the server
# ends by itself. ID.stop ends the server and is answered with ID.stopped.
set -u
command=$1
spool=$2

stop_server() { # pid file
    local pid
    pid=$(cat "$1" 2>/dev/null) || return 0
    kill -TERM -- "-$pid" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.02; done
    kill -KILL -- "-$pid" 2>/dev/null
    return 0
}

serve() {
    shopt -s nullglob
    while [ -d "$spool" ]; do
        for request in "$spool"/*.start; do
            id=${request%.start}
            mapfile -d '' fields <"$request"
            rm -f "$request"
            folder=${fields[0]} output=${fields[1]} count=${fields[2]}
            vars=("${fields[@]:3:count}")
            args=("${fields[@]:3+count}")
            (cd "$folder" && exec setsid env "${vars[@]}" "${args[@]}" >"$output" 2>&1 </dev/null) &
            echo $! >"$id.pid"
        done
        for stop in "$spool"/*.stop; do
            id=${stop%.stop}
            stop_server "$id.pid"
            rm -f "$stop" "$id.pid"
            touch "$id.stopped"
        done
        for pidfile in "$spool"/*.pid; do
            id=${pidfile%.pid}
            kill -0 "$(cat "$pidfile")" 2>/dev/null || { [ -e "$id.exited" ] || touch "$id.exited"; }
        done
        sleep 0.02
    done
}

case $command in
start)
    "$0" stop "$spool"
    mkdir -p "$spool"
    nohup "$0" serve "$spool" >"$spool/spool.log" 2>&1 &
    echo $! >"$spool/spool.pid"
    ;;
serve)
    serve
    ;;
stop)
    [ -d "$spool" ] || exit 0
    kill "$(cat "$spool/spool.pid" 2>/dev/null)" 2>/dev/null
    for pidfile in "$spool"/*.pid; do
        [ "$pidfile" = "$spool/spool.pid" ] || stop_server "$pidfile"
    done
    rm -rf "$spool"
    ;;
esac
exit 0
