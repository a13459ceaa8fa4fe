#!/usr/bin/env bash
# Compares the update engine with peer tools on the same data, in one run:
#   1. full check of 1,000 files of 1 MiB (page cache warm) against md5sum and xargs -P<cores> md5sum
#   2. full check of 100,000 files of 0-4 KiB against xargs -P<cores> -n5000 md5sum
#   3. quick check of the same 100,000 files against find -printf '%s %T@ %p\n'
#   4. one object of 256 MiB decoded, fetched from a local PHP server, decoded, hashed and written,
#      against curl | bzip2 -dc | tee FILE | md5sum
#   5. 5,000 files of 4-64 KiB through batches against curl -K over the same objects, then one
#      bzip2 -d over all of them and one md5sum
#   6. the peak memory of 4 and 5
# Each comparison runs ROUNDS rounds (default 7), ours and the peer alternating (the order flips
# every round), and prints "NAME: ours X, peer Y, ratio Z": the medians of the times and the median
# of the per-round ratios peer/ours (above 1: ours is faster). Memory lines give the peaks in MiB,
# ratio peer/ours. No arguments needed: it builds what it needs and keeps its data in BENCH_DIR
# (default /tmp/launcher-bench) for the next run.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${ROUNDS:-7}
data=${BENCH_DIR:-/tmp/launcher-bench}
cores=$(nproc)

for tool in php curl bzip2 md5sum xargs find tee cmake; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is missing (scripts/deps.sh installs it)" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "bench: /usr/bin/time is missing (package time)" >&2; exit 1; }
php -r 'exit(function_exists("bzopen") ? 0 : 1);' || { echo "bench: PHP lacks bz2 (package php-bz2)" >&2; exit 1; }

echo "building the bench driver..." >&2
(cd "$root" && cmake --preset default >/dev/null && cmake --build build --target bench_driver -j"$cores" >/dev/null)
drv="$root/build/bin/bench_driver"

mkdir -p "$data"
cd "$data"

# --- data (made once, kept) -------------------------------------------------------------------
make_set() { # name count min max folders seed
    local name=$1
    [ -f "$name.v2.done" ] && return
    echo "making $name: $2 files of $3..$4 bytes..." >&2
    rm -rf "$name" "$name.list" "$name.files"
    "$drv" gen "$name" "$name.list" "$2" "$3" "$4" "$5" "$6"
    (cd "$name" && find . -type f -print0 | sort -z >"../$name.files")
    rm -f "$name".*done "srv/$name/done"
    touch "$name.v2.done"
}
make_set large 1000 1048576 1048576 10 1
make_set small 100000 0 4096 100 2
make_set object 1 268435456 268435456 1 3
make_set batch 5000 4096 65536 20 4

publish() { # name
    local name=$1
    [ -f "srv/$name/done" ] && return
    echo "publishing $name..." >&2
    rm -rf "srv/$name"
    mkdir -p "srv/$name"
    "$drv" publish "$name" "$name.list" "srv/$name"
    touch "srv/$name/done"
}
publish object
publish batch
cp "$root/server/download.php" srv/batch/

port=$("$drv" port)
base="http://127.0.0.1:$port"
php -S "127.0.0.1:$port" -t "$data/srv" >"$data/php.log" 2>&1 &
php_pid=$!
trap 'kill $php_pid 2>/dev/null || true' EXIT
for _ in $(seq 100); do
    curl -sf -o /dev/null "$base/object/files.xml" && break
    sleep 0.1
done

# The peers' inputs: the object's address, and a curl config naming every batch object.
object_url="$base/object/d0/file%200.bin.bz2"
if [ ! -f batch.curl ]; then
    awk -F'\t' -v base="$base/batch/" '{ split($1, p, "\\"); name = p[1] "/" p[2];
        gsub(/ /, "%20", name); printf "url = \"%s%s.bz2\"\noutput = \"%d.bz2\"\n", base, name, NR }' batch.list \
        | sed 's|127.0.0.1:[0-9]*|127.0.0.1:PORT|' >batch.curl
fi
sed "s|127.0.0.1:PORT|127.0.0.1:$port|" batch.curl >batch.curl.now

# --- timing -----------------------------------------------------------------------------------
now_us() { echo "${EPOCHREALTIME/./}"; }

timed() { # command... -> microseconds on stdout
    local t0 t1
    t0=$(now_us)
    "$@" >/dev/null
    t1=$(now_us)
    echo $((t1 - t0))
}

median() { sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

compare() { # name ours peer [prepare [warm-up: yes|no]]
    local name=$1 ours=$2 peer=$3 prepare=${4:-true} warm=${5:-yes}
    local -a o=() p=() r=()
    local i to tp
    if [ "$warm" = yes ]; then # page cache, first-run costs
        "$prepare"; "$ours" >/dev/null
        "$prepare"; "$peer" >/dev/null
    fi
    for ((i = 0; i < rounds; i++)); do
        if ((i % 2 == 0)); then
            "$prepare"; to=$(timed "$ours")
            "$prepare"; tp=$(timed "$peer")
        else
            "$prepare"; tp=$(timed "$peer")
            "$prepare"; to=$(timed "$ours")
        fi
        o+=("$to"); p+=("$tp")
        r+=("$(awk -v a="$tp" -v b="$to" 'BEGIN { printf "%.4f", a / b }')")
    done
    local mo mp mr
    mo=$(printf '%s\n' "${o[@]}" | median)
    mp=$(printf '%s\n' "${p[@]}" | median)
    mr=$(printf '%s\n' "${r[@]}" | median)
    awk -v n="$name" -v a="$mo" -v b="$mp" -v r="$mr" \
        'BEGIN { printf "%s: ours %.3f s, peer %.3f s, ratio %.2f\n", n, a / 1e6, b / 1e6, r }'
}

# --- the contenders ---------------------------------------------------------------------------
ours_large() { (cd large && "$drv" check ../large.list full); }
md5sum_large() { (cd large && xargs -0 -a ../large.files md5sum); }
xargs_large() { (cd large && xargs -0 -a ../large.files -P"$cores" -n100 md5sum); }

ours_small_full() { (cd small && "$drv" check ../small.list full); }
xargs_small() { (cd small && xargs -0 -a ../small.files -P"$cores" -n5000 md5sum); }
ours_small_quick() { (cd small && "$drv" check ../small.list quick); }
find_small() { find small -printf '%s %T@ %p\n'; }

fresh_object() { rm -rf inst-object peer-object && mkdir inst-object peer-object; }
ours_object() { (cd inst-object && "$drv" run "$base/object/"); }
peer_object() { curl -s "$object_url" | bzip2 -dc | tee peer-object/file | md5sum; }

fresh_batch() { rm -rf inst-batch peer-batch && mkdir inst-batch peer-batch; }
ours_batch() { (cd inst-batch && "$drv" run "$base/batch/"); }
peer_batch() { (cd peer-batch && curl -s -K ../batch.curl.now && bzip2 -d ./*.bz2 && md5sum ./*); }

# A run that wrote the wrong thing must not be timed as a good one.
verify() { # installed-folder list
    (cd "$1" && "$drv" check "../$2" full) || { echo "bench: $1 does not match $2" >&2; exit 1; }
}
# These runs also warm the server and the page cache for 4 and 5.
fresh_object; ours_object >/dev/null; verify inst-object object.list
fresh_object; peer_object >/dev/null
fresh_batch; ours_batch >/dev/null; verify inst-batch batch.list
fresh_batch; peer_batch >/dev/null

echo "rounds: $rounds, cores: $cores, load: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
compare "1a full check, 1,000 x 1 MiB vs md5sum" ours_large md5sum_large
compare "1b full check, 1,000 x 1 MiB vs xargs -P$cores md5sum" ours_large xargs_large
compare "2 full check, 100,000 x 0-4 KiB vs xargs -P$cores -n5000 md5sum" ours_small_full xargs_small
compare "3 quick check, 100,000 files vs find -printf" ours_small_quick find_small
compare "4 one 256 MiB object vs curl | bzip2 -dc | tee | md5sum" ours_object peer_object fresh_object no
compare "5 5,000 x 4-64 KiB in batches vs curl -K, bzip2 -d, md5sum" ours_batch peer_batch fresh_batch no

# --- peak memory (MiB): ours as one process; the peer's concurrent pipeline stages add up, its
# sequential stages count one at a time.
peak_kib() { # file written by /usr/bin/time -f %M
    tail -n1 "$1"
}
fresh_object
(cd inst-object && /usr/bin/time -f %M -o ../m.ours "$drv" run "$base/object/" >/dev/null)
/usr/bin/time -f %M -o m.1 curl -s "$object_url" | /usr/bin/time -f %M -o m.2 bzip2 -dc \
    | /usr/bin/time -f %M -o m.3 tee peer-object/file | /usr/bin/time -f %M -o m.4 md5sum >/dev/null
ours4=$(peak_kib m.ours)
peer4=$(($(peak_kib m.1) + $(peak_kib m.2) + $(peak_kib m.3) + $(peak_kib m.4)))
fresh_batch
(cd inst-batch && /usr/bin/time -f %M -o ../m.ours "$drv" run "$base/batch/" >/dev/null)
(cd peer-batch && /usr/bin/time -f %M -o ../m.1 curl -s -K ../batch.curl.now \
    && /usr/bin/time -f %M -o ../m.2 bzip2 -d ./*.bz2 && /usr/bin/time -f %M -o ../m.3 md5sum ./* >/dev/null)
ours5=$(peak_kib m.ours)
peer5=$(printf '%s\n' "$(peak_kib m.1)" "$(peak_kib m.2)" "$(peak_kib m.3)" | sort -g | tail -n1)
awk -v a="$ours4" -v b="$peer4" 'BEGIN { printf "6a peak memory of 4: ours %.1f MiB, peer %.1f MiB, ratio %.2f\n", a / 1024, b / 1024, b / a }'
awk -v a="$ours5" -v b="$peer5" 'BEGIN { printf "6b peak memory of 5: ours %.1f MiB, peer %.1f MiB, ratio %.2f\n", a / 1024, b / 1024, b / a }'
