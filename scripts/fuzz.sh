#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer + UBSan; the "fuzz" preset) and runs
# each for SECONDS (default 60), one after the other with one job, on its seed corpus.
#   scripts/fuzz.sh [SECONDS] [TARGET...]     targets: manifest write_file_data resource_bundle
#                                             settings pngpack paths (default: all)
# New interesting inputs go to build-fuzz/corpus/<target>/ (kept between runs); an input that
# fails is written to build-fuzz/crashes/<target>/ and the script exits non-zero at the end. To
# keep one as a regression case, copy it to tests/fuzz/corpus/<target>/crash-<what>.
# A summary line per target (executions, seconds, corpus size, failures) goes to
# build-fuzz/fuzz-summary.txt.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(manifest write_file_data resource_bundle settings pngpack paths)

FUZZ=1 scripts/deps.sh || exit 1
cmake --preset fuzz >/dev/null || exit 1
cmake --build build-fuzz -j2 --target "${targets[@]/%/_fuzz}" || exit 1

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
failed=0
for t in "${targets[@]}"; do
    # Absolute: a target may change its current folder.
    corpus=$PWD/build-fuzz/corpus/$t
    crashes=$PWD/build-fuzz/crashes/$t
    log=build-fuzz/fuzz-$t.log
    mkdir -p "$corpus" "$crashes"
    echo "=== $t: ${seconds}s"
    # The first folder receives new inputs; the seeds stay as committed.
    build-fuzz/bin/${t}_fuzz "$corpus" "$PWD/tests/fuzz/corpus/$t" -max_total_time="$seconds" \
        -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 -artifact_prefix="$crashes/" >"$log" 2>&1
    rc=$?
    execs=$(grep -m1 'stat::number_of_executed_units' "$log" | awk '{print $2}')
    runtime=$(grep -m1 'Done [0-9]* runs in' "$log" | sed -E 's/.*runs in ([0-9]+) second.*/\1/')
    size=$(find "$corpus" -type f | wc -l)
    found=$(find "$crashes" -type f | wc -l)
    line="$t executions=${execs:-?} seconds=${runtime:-$seconds} corpus=$size failures=$found rc=$rc"
    echo "$line" | tee -a build-fuzz/fuzz-summary.txt
    if [ "$rc" -ne 0 ]; then
        failed=1
        tail -40 "$log"
    fi
done
exit $failed
