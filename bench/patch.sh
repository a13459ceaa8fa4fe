#!/usr/bin/env bash
# An update from version 1 to version 2 of a game by patches (bench/patchgame.py makes both: big
# files with about 1% of their bytes changed, a zip-like pack with one member replaced, 1% of the
# small files edited), both published with packforge --codec zstd --level 9 into one folder (with
# patches) and into another with --patch-versions 0 (without). Prints:
#   10a bytes downloaded by the update with patches, without, and the zstd --patch-from=OLD NEW -19
#       --long=31 files of the changed files plus files.xml
#   10b the update's time with patches against without (ROUNDS rounds, alternating)
#   10c peak private memory (RssAnon: file mappings are not counted) of a run that patches a 1 GiB
#       file with 20 scattered 4 KiB overwrites, sampled every 10 ms, and its peak resident size
# Sizes: PATCH_BIG_FILES (3) files of PATCH_BIG_MIB (64) MiB, PATCH_SMALL_FILES (2000). Keeps its data
# in BENCH_DIR/patch (default /tmp/launcher-bench/patch) for the next run.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
data=${BENCH_DIR:-/tmp/launcher-bench}/patch
rounds=${ROUNDS:-5}
big_files=${PATCH_BIG_FILES:-3}
big_mib=${PATCH_BIG_MIB:-64}
small_files=${PATCH_SMALL_FILES:-2000}

for tool in php curl zstd python3 cmp; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is missing (scripts/deps.sh installs it)" >&2; exit 1; }
done
echo "building the bench driver and packforge..." >&2
(cd "$root" && cmake --preset default >/dev/null && cmake --build build --target bench_driver packforge -j2 >/dev/null)
drv="$root/build/bin/bench_driver"
pf="$root/build/bin/packforge"

mkdir -p "$data"
cd "$data"
key="$big_files-$big_mib-$small_files"
if [ "$(cat gen.done 2>/dev/null)" != "$key" ]; then
    echo "making versions 1 and 2..." >&2
    rm -rf v1 v2 srv peer gen.done
    python3 "$root/bench/patchgame.py" v1 v2 "$big_files" "$big_mib" "$small_files"
    echo "$key" >gen.done
fi
if [ ! -f srv/done ]; then
    rm -rf srv && mkdir -p srv
    "$pf" publish --codec zstd --level 9 v1 srv/with >/dev/null 2>&1
    t0=$EPOCHREALTIME
    "$pf" publish --codec zstd --level 9 v2 srv/with >srv/with.summary 2>/dev/null
    t1=$EPOCHREALTIME
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f\n", b - a }' >srv/with.seconds
    "$pf" publish --codec zstd --level 9 v1 srv/without >/dev/null 2>&1
    "$pf" publish --codec zstd --level 9 --patch-versions 0 v2 srv/without >/dev/null 2>&1
    touch srv/done
fi
if [ ! -f peer/done ]; then
    echo "making the zstd --patch-from files (level 19, slow)..." >&2
    rm -rf peer && mkdir peer
    (cd v2 && find . -type f -print0) | while IFS= read -r -d '' f; do
        cmp -s "v1/$f" "v2/$f" && continue
        mkdir -p "peer/$(dirname "$f")"
        zstd -q -19 --long=31 --patch-from="v1/$f" "v2/$f" -o "peer/$f.zst" 2>/dev/null
    done
    touch peer/done
fi

# One server per publication: the test router runs download.php at the top of its folder only, and
# logs every request in the publication's control folder.
pids=()
trap 'for p in "${pids[@]}"; do pkill -P "$p" 2>/dev/null; kill "$p" 2>/dev/null; done; true' EXIT
serve() { # publication -> its base address on stdout
    local port
    port=$("$drv" port)
    rm -rf "$data/control-$1" && mkdir -p "$data/control-$1"
    LAUNCHER_FIXTURE_DIR=$data/control-$1 PHP_CLI_SERVER_WORKERS=4 \
        php -S "127.0.0.1:$port" -t "$data/srv/$1" "$root/tests/support/router.php" >"$data/php-$1.log" 2>&1 &
    echo "$! http://127.0.0.1:$port/"
}
read -r pid base_with < <(serve with); pids+=("$pid")
read -r pid base_without < <(serve without); pids+=("$pid")
for base in "$base_with" "$base_without"; do
    for _ in $(seq 100); do
        curl -sf -o /dev/null "${base}files.xml" && break
        sleep 0.1
    done
done

# The bytes the server sent for the requests logged: each GET's file, each batch's objects.
sent() { # publication
    python3 - "$data/control-$1/requests.log" "srv/$1" <<'PY'
import os, sys, urllib.parse
total = 0
for line in open(sys.argv[1], encoding="utf-8"):
    method, path, _, files = line.rstrip("\n").split("\t")
    if method == "GET":
        total += os.path.getsize(sys.argv[2] + urllib.parse.unquote(path))
    elif files not in ("", "!"):
        for name in files.split("*"):
            total += os.path.getsize(os.path.join(sys.argv[2], urllib.parse.unquote(name).replace("\\", "/")))
print(total)
PY
}
fresh() { rm -rf inst && cp -a v1 inst; }
run_with() { (cd inst && "$drv" run "$base_with"); }
run_without() { (cd inst && "$drv" run "$base_without"); }
verify() { # the state file aside, the installation is version 2
    cmp -s <(cd inst && find . -type f ! -name data.dat -exec md5sum {} + | sort -k2) \
        <(cd v2 && find . -type f -exec md5sum {} + | sort -k2) ||
        { echo "bench: the update did not make version 2" >&2; exit 1; }
}

fresh; : >"$data/control-with/requests.log"; run_with >/dev/null; verify; with=$(sent with)
fresh; : >"$data/control-without/requests.log"; run_without >/dev/null; verify; without=$(sent without)
peer=$(find peer -name '*.zst' -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')
manifest=$(stat -c %s srv/with/files.xml)
echo "game: $(du -sm v2 | cut -f1) MiB in $(find v2 -type f | wc -l) files; packforge publish of version 2 with patches: $(cat srv/with.seconds) s" >&2
awk -v w="$with" -v n="$without" -v p="$peer" -v m="$manifest" 'BEGIN {
    printf "10a update 1 -> 2: with patches %d bytes, without %d, zstd --patch-from -19 --long=31 files %d + files.xml %d; with/(patch-from + files.xml) %.3f, with/without %.4f\n",
        w, n, p, m, w / (p + m), w / n }'

now_us() { echo "${EPOCHREALTIME/./}"; }
median() { sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
times=()
for ((i = 0; i < rounds; i++)); do
    for which in with without; do
        fresh; sync
        t0=$(now_us); "run_$which" >/dev/null; t1=$(now_us)
        times+=("$which $((t1 - t0))")
    done
done
printf '%s\n' "${times[@]}" | awk '
    { t[$1] = t[$1] " " $2 }
    END { print t["with"]; print t["without"] }' | while read -r line; do printf '%s\n' $line | median; done | paste -sd' ' |
    awk '{ printf "10b update 1 -> 2: with patches %.3f s, without %.3f s, ratio %.2f\n", $1 / 1e6, $2 / 1e6, $2 / $1 }'

# --- 10c: one file of 1 GiB ----------------------------------------------------------------------
if [ ! -f big/done ]; then
    echo "making the 1 GiB file and its patch..." >&2
    rm -rf big && mkdir -p big/v1 big/v2
    head -c 1073741824 /dev/urandom >big/v1/huge.bin
    cp big/v1/huge.bin big/v2/huge.bin
    for i in $(seq 20); do
        dd if=/dev/urandom of=big/v2/huge.bin bs=4096 count=1 seek=$((i * 12345 + 77)) conv=notrunc status=none
    done
    "$pf" publish --codec zstd --level 1 big/v1 srv/big >/dev/null 2>&1
    "$pf" publish --codec zstd --level 1 big/v2 srv/big >/dev/null 2>&1
    grep -q '<patch ' srv/big/files.xml || { echo "bench: no patch for the 1 GiB file" >&2; exit 1; }
    touch big/done
fi
read -r pid base_big < <(serve big); pids+=("$pid")
for _ in $(seq 100); do
    curl -sf -o /dev/null "${base_big}files.xml" && break
    sleep 0.1
done
rm -rf inst-big && mkdir inst-big && cp big/v1/huge.bin inst-big/
(cd inst-big && exec "$drv" run "$base_big") >/dev/null &
run=$!
peak=0 hwm=0
while [ -r "/proc/$run/status" ]; do
    anon=$(awk '/^RssAnon/ { print $2 }' "/proc/$run/status" 2>/dev/null || echo 0)
    [ -n "$anon" ] && ((anon > peak)) && peak=$anon
    h=$(awk '/^VmHWM/ { print $2 }' "/proc/$run/status" 2>/dev/null || echo 0)
    [ -n "$h" ] && ((h > hwm)) && hwm=$h
    sleep 0.01
done
wait "$run" || { echo "bench: the 1 GiB update failed" >&2; exit 1; }
cmp -s inst-big/huge.bin big/v2/huge.bin || { echo "bench: the 1 GiB file is not version 2" >&2; exit 1; }
awk -v p="$peak" -v h="$hwm" 'BEGIN {
    printf "10c patching a 1 GiB file: peak private memory (RssAnon) %.1f MiB, peak resident with the file mappings %.1f MiB\n", p / 1024, h / 1024 }'
