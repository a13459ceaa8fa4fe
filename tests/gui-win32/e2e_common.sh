# Shared by the end-to-end scripts of launcher.exe under Wine, sourced once root, linux_packforge
# and display_state are set: the Linux packforge and the X server they need (exit status 77
# without the packforge), the Wine settings, a work folder removed at the end (KEEP=1 keeps it),
# failing with the logs, waiting with a deadline, the real batch script served by php -S through
# the test router, and a copy of launcher.exe configured by packforge.exe.
if [ ! -x "$linux_packforge" ]; then
    echo "no Linux packforge at $linux_packforge (build the default preset first)" >&2
    exit 77
fi
if [ -f "$display_state/display" ]; then
    export DISPLAY=$(cat "$display_state/display")
fi
[ -n "${DISPLAY:-}" ] || { echo "no X server" >&2; exit 1; }

export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d}

work=$(mktemp -d /tmp/launcher-e2e-win.XXXXXX)
php_pid=
launcher_pid=
extra_pids=()
e2e_cleanup()
{
    [ -n "$launcher_pid" ] && kill "$launcher_pid" 2>/dev/null || true
    for pid in "${extra_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    # PHP's workers are children of the server: the whole group goes.
    [ -n "$php_pid" ] && kill -- "-$php_pid" 2>/dev/null || true
    if [ "${KEEP:-0}" = 1 ]; then echo "kept: $work"; else rm -rf "$work"; fi
}
trap e2e_cleanup EXIT
fail()
{
    echo "FAIL: $*" >&2
    for log in "$work"/*launcher*.log; do
        [ -f "$log" ] || continue
        echo "--- $(basename "$log") ---" >&2
        cat "$log" >&2
    done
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

# serve SERVED_DIR CONTROL_DIR: the folder on a free loopback port (in $port), faults told by
# CONTROL_DIR/faults.
serve()
{
    port=
    for p in $(shuf -i 20000-60000 -n 50); do
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then port=$p; break; fi
    done
    [ -n "$port" ] || fail "no free port"
    (cd "$1" && LAUNCHER_FIXTURE_DIR=$2 PHP_CLI_SERVER_WORKERS=4 exec setsid php -d display_errors=stderr \
        -S "127.0.0.1:$port" -t "$1" "$root/tests/support/router.php" >"$work/php.log" 2>&1) &
    php_pid=$!
    # Any answer will do: the folder may be published only later.
    wait_for 15 curl -s -o /dev/null "http://127.0.0.1:$port/" || fail "the server did not start"
}

# configure EXE SHORTCUT_NAME GAME_PATH: settings for the served address, by packforge.exe.
configure()
{
    wine "$packforge_exe" settings "$(winepath -w "$1")" --address "http://127.0.0.1:$port/" \
        --game-path "$3" --shortcut-name "$2" >>"$work/packforge.log" 2>&1 ||
        { cat "$work/packforge.log" >&2; fail "packforge.exe settings"; }
}

desktop_folder() { winepath -u "$(wine cmd /c 'echo %USERPROFILE%\Desktop' | tr -d '\r')"; }
