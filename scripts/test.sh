#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite. Exits non-zero when a test
# fails or when no test ran. PRESETS (default: "default") picks the builds, e.g. "default asan tsan".
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
presets=${PRESETS:-default}
for preset in $presets; do
    echo "=== $preset ==="
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    log=$(mktemp)
    set +e
    ctest --preset "$preset" ${CTEST_ARGS:-} 2>&1 | tee "$log"
    rc=${PIPESTATUS[0]}
    set -e
    if grep -q 'No tests were found' "$log"; then
        echo "no test ran in $preset" >&2
        exit 1
    fi
    [ "$rc" -eq 0 ] || exit "$rc"
done
