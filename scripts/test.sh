#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite. Exits non-zero when a test
# fails or when no test ran. PRESETS (default: "default") picks the builds, e.g. "default asan tsan";
# "windows" cross-builds for Windows and runs its tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
presets=${PRESETS:-default}
for preset in $presets; do
    echo "=== $preset ==="
    runner=()
    if [ "$preset" = windows ]; then
        scripts/windows-deps.sh
        # One Wine server for the whole run, started before CTest: otherwise every test program
        # waits for its own start (3-4 s each) or hangs on Wine's background processes.
        export WINEPREFIX=$PWD/build-windows/wine WINEDEBUG=-all
        # No debugger on a crash: it waits on its dialog until CTest's timeout, and without the
        # dialog the crashed program exits 0. Without it, the crash fails the test at once.
        export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
        mkdir -p "$WINEPREFIX"
        # Both leave processes behind that must not hold this script's output open.
        wineserver -p </dev/null >/dev/null 2>&1 || true # fails when one already runs
        wine cmd /c exit </dev/null >/dev/null 2>&1
        # Message boxes and the window need a display.
        [ -n "${DISPLAY:-}" ] || runner=(xvfb-run -a)
        # The end-to-end run publishes its game with the Linux packforge; without one it is skipped.
        cmake --preset default >/dev/null
        cmake --build --preset default --target packforge
    fi
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    log=$(mktemp)
    set +e
    "${runner[@]}" ctest --preset "$preset" ${CTEST_ARGS:-} 2>&1 | tee "$log"
    rc=${PIPESTATUS[0]}
    if [ "$preset" = windows ]; then
        wineserver -k 2>/dev/null
    fi
    set -e
    # CTest names skipped tests but shows their output nowhere: print why each one was skipped.
    dir=build; [ "$preset" = default ] || dir=build-$preset
    if grep -q '(Skipped)' "$log" && [ -f "$dir/Testing/Temporary/LastTest.log" ]; then
        echo "Why the tests above were skipped:"
        awk '/: Skipped\r?$/ {p = 1} p {print} /^\[  SKIPPED \]/ {p = 0}' "$dir/Testing/Temporary/LastTest.log"
    fi
    if grep -q 'No tests were found' "$log"; then
        echo "no test ran in $preset" >&2
        exit 1
    fi
    [ "$rc" -eq 0 ] || exit "$rc"
done
