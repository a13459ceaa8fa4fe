#!/usr/bin/env bash
# The X server the Windows window tests draw on under Wine.
#   display.sh start STATE_DIR   starts Xvfb on a free display, notes it in STATE_DIR
#   display.sh stop STATE_DIR    stops it
#   display.sh run STATE_DIR PROGRAM ARGS...   runs a Windows program under Wine on that display
# (without a started server, as when CTest lists a program's tests, it runs without one).
set -euo pipefail
command=$1
state=$2
shift 2
case $command in
start)
    mkdir -p "$state"
    for n in $(seq 140 199); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
        Xvfb ":$n" -screen 0 1280x1024x24 -noreset -nolisten tcp >"$state/xvfb.log" 2>&1 &
        echo $! >"$state/xvfb.pid"
        for _ in $(seq 50); do
            [ -e "/tmp/.X11-unix/X$n" ] && { echo ":$n" >"$state/display"; exit 0; }
            kill -0 "$(cat "$state/xvfb.pid")" 2>/dev/null || break
            sleep 0.1
        done
    done
    echo "no X server could be started" >&2
    exit 1
    ;;
stop)
    [ -f "$state/xvfb.pid" ] && kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true
    rm -f "$state/xvfb.pid" "$state/display"
    ;;
run)
    [ -f "$state/display" ] && export DISPLAY=$(cat "$state/display")
    exec wine "$@"
    ;;
esac
