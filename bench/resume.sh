#!/usr/bin/env bash
# Bytes the next run fetches after a run was killed (kill -9) part way through one object of
# 256 MiB: the server (php -S with the test router, which answers ranges as a static server does)
# holds the reply at 10%, 60% and 95% of the object, the run is killed once it has taken those
# bytes, and a second run in the same folder completes the object. Prints, for each point, the
# bytes the second run was sent and the file's check. Keeps its data in BENCH_DIR (default
# /tmp/launcher-bench), shared with run.sh.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
data=${BENCH_DIR:-/tmp/launcher-bench}
points=${POINTS:-10 60 95}

echo "building the bench driver..." >&2
(cd "$root" && cmake --preset default >/dev/null && cmake --build build --target bench_driver -j2 >/dev/null)
drv="$root/build/bin/bench_driver"

mkdir -p "$data"
cd "$data"
if [ ! -f object.v2.done ]; then
    rm -rf object object.list
    "$drv" gen object object.list 1 268435456 268435456 1 3
    touch object.v2.done
fi
if [ ! -f resume-srv/object/done ]; then
    rm -rf resume-srv && mkdir -p resume-srv/object
    "$drv" publish object object.list resume-srv/object
    touch resume-srv/object/done
fi

control=$data/resume-control
rm -rf "$control" && mkdir -p "$control"
port=$("$drv" port)
base="http://127.0.0.1:$port"
LAUNCHER_FIXTURE_DIR=$control PHP_CLI_SERVER_WORKERS=8 \
    php -S "127.0.0.1:$port" -t "$data/resume-srv" "$root/tests/support/router.php" >"$data/resume-php.log" 2>&1 &
php_pid=$!
# The server's workers are its children: they go with it.
trap 'pkill -P $php_pid 2>/dev/null; kill $php_pid 2>/dev/null || true' EXIT
for _ in $(seq 100); do
    curl -sf -o /dev/null "$base/object/files.xml" && break
    sleep 0.1
done

object="resume-srv/object/d0/file 0.bin.bz2"
size=$(stat -c %s "$object")
resume="inst-resume/d0/.file 0.bin.launcher-resume"
for p in $points; do
    at=$((size * p / 100))
    rm -rf inst-resume && mkdir inst-resume
    printf 'path=%s&times=1&stall=%d&stallms=120000\n' "/object/d0/file%200.bin.bz2" "$at" >"$control/faults"
    (cd inst-resume && exec "$drv" run "$base/object/") >/dev/null 2>&1 &
    run=$!
    for _ in $(seq 6000); do
        [ "$(stat -c %s "$resume" 2>/dev/null || echo 0)" -gt "$at" ] && break
        sleep 0.1
    done
    kill -9 "$run"
    wait "$run" 2>/dev/null || true
    : >"$control/faults"
    : >"$control/replies.log"
    (cd inst-resume && "$drv" run "$base/object/") >"$data/resume-run.log" 2>&1 || true
    fetched=$(awk -F'\t' '$1 == "%2Fobject%2Fd0%2Ffile%200.bin.bz2" { n += $3 } END { print n + 0 }' "$control/replies.log")
    check=$(cd inst-resume && "$drv" check ../object.list full >/dev/null 2>&1 && echo correct || echo WRONG)
    awk -v p="$p" -v f="$fetched" -v s="$size" -v c="$check" 'BEGIN {
        printf "resume after a kill at %d%% of the object of a 256 MiB file (%.1f MiB): the next run fetched %.1f MiB (%.1f%%), file %s\n",
            p, s / 1048576, f / 1048576, 100 * f / s, c }'
done
