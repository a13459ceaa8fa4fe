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
#   7. the launcher's window under Xvfb against the engine alone on the same installs: fresh
#      install of 4 and of 5, start-up quick run and full check of the 100,000 files of 2 (nothing
#      to fetch); the window's start-up to a mapped window; the peak memory of its process tree
#   8. decoding on every core (DECODERS=0, the launcher's way) against the single pass: the object
#      of 4 (also against curl | lbzip2 -d -n<cores> | tee | md5sum), the batches of 5, and a fresh
#      install of a game of about 1 GiB (three large files, 4,000 of 1-256 KiB); then one run of
#      each under /usr/bin/time (wall, processor time, peak memory) and the object and the game
#      under taskset on 1 and 2 processors
#   9. zstd publications of 8's game and 4's object against the bzip2 ones and curl | zstd -dc, their
#      sizes and peak memory; bzip2 on every core against the single pass on an object that mixes
#      stretches of incompressible bytes with text
# Each comparison runs ROUNDS rounds (default 7), ours and the peer alternating (the order flips
# every round), and prints "NAME: ours X, peer Y, ratio Z": the medians of the times and the median
# of the per-round ratios peer/ours (above 1: ours is faster). Memory lines give the peaks in MiB,
# ratio peer/ours; ONLY=window runs 7 alone, ONLY=decode 8 alone, ONLY=zstd 9 alone. The window's lines give window and engine, the ratio window/engine (above 1: the
# window is slower) and the difference. No arguments needed: it builds what it needs and keeps its data in BENCH_DIR
# (default /tmp/launcher-bench) for the next run.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${ROUNDS:-7}
data=${BENCH_DIR:-/tmp/launcher-bench}
cores=$(nproc)

for tool in php curl bzip2 lbzip2 zstd taskset md5sum xargs find tee cmake Xvfb xdotool dbus-daemon dbus-monitor; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is missing (scripts/deps.sh installs it)" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "bench: /usr/bin/time is missing (package time)" >&2; exit 1; }
php -r 'exit(function_exists("bzopen") ? 0 : 1);' || { echo "bench: PHP lacks bz2 (package php-bz2)" >&2; exit 1; }

echo "building the bench driver..." >&2
(cd "$root" && cmake --preset default >/dev/null &&
    cmake --build build --target bench_driver launcher packforge -j"$cores" >/dev/null)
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
publish small
cp "$root/server/download.php" srv/batch/

port=$("$drv" port)
base="http://127.0.0.1:$port"
php -S "127.0.0.1:$port" -t "$data/srv" >"$data/php.log" 2>&1 &
php_pid=$!
xvfb_pid=
dbus_pid=
trap 'kill $php_pid $xvfb_pid $dbus_pid 2>/dev/null || true' EXIT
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

# Runs two measurements ROUNDS times, each after its own preparation, the one going first
# alternating every round. A measurement is a command (split on spaces) that prints microseconds.
# Prints the medians of a's times, of b's, of the per-round ratios a/b and of b/a.
alternate() { # n a prepare-a b prepare-b
    local n=$1 a=$2 prep_a=$3 b=$4 prep_b=$5 i ta tb
    local -a ts=()
    for ((i = 0; i < n; i++)); do
        # sync: the last round's written files would otherwise be flushed during this one's.
        if ((i % 2 == 0)); then
            "$prep_a"; sync; ta=$($a)
            "$prep_b"; sync; tb=$($b)
        else
            "$prep_b"; sync; tb=$($b)
            "$prep_a"; sync; ta=$($a)
        fi
        ts+=("$ta $tb")
    done
    local col
    for col in '$1' '$2' '$1 / $2' '$2 / $1'; do
        printf '%s\n' "${ts[@]}" | awk "{ printf \"%.6f\\n\", $col }" | median
    done | paste -sd' '
}

compare() { # name ours peer [prepare [warm-up: yes|no]]
    local name=$1 ours=$2 peer=$3 prepare=${4:-true} warm=${5:-yes}
    if [ "$warm" = yes ]; then # page cache, first-run costs
        "$prepare"; "$ours" >/dev/null
        "$prepare"; "$peer" >/dev/null
    fi
    alternate "$rounds" "timed $ours" "$prepare" "timed $peer" "$prepare" | awk -v n="$name" \
        '{ printf "%s: ours %.3f s, peer %.3f s, ratio %.2f\n", n, $1 / 1e6, $2 / 1e6, $4 }'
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
if [ -z "${ONLY:-}" ]; then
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
fi

# --- the game of 8 and 9, and the helpers they share ---------------------------------------------
if [ -z "${ONLY:-}" ] || [ "$ONLY" = decode ] || [ "$ONLY" = zstd ]; then
# The game: the large files of one set and the small ones of another, in one folder and list.
if [ ! -f game.v1.done ]; then
    make_set gamebig 3 104857600 209715200 1 5
    make_set gamesmall 4000 1024 262144 40 6
    rm -rf game && cp -al gamesmall game && mkdir game/big && cp -al gamebig/d0/. game/big/
    { sed 's/^d0\\/big\\/' gamebig.list; cat gamesmall.list; } >game.list
    rm -rf srv/game
    touch game.v1.done
fi
publish game
cp "$root/server/download.php" srv/game/
fresh_game() { rm -rf inst-game && mkdir inst-game; }
ours_game() { (cd inst-game && DECODERS=0 "$drv" run "$base/game/"); }
every_object() { (cd inst-object && DECODERS=0 "$drv" run "$base/object/"); }
every_batch() { (cd inst-batch && DECODERS=0 "$drv" run "$base/batch/"); }
single_game() { (cd inst-game && DECODERS=1 "$drv" run "$base/game/"); }
single_object() { (cd inst-object && DECODERS=1 "$drv" run "$base/object/"); }
single_batch() { (cd inst-batch && DECODERS=1 "$drv" run "$base/batch/"); }
lbzip2_object() { curl -s "$object_url" | lbzip2 -d -n"$cores" | tee peer-object/file | md5sum; }
# One run each: wall time, processor time (user + system) and peak memory.
resources() { # name prepare command...
    local name=$1 prepare=$2
    shift 2
    "$prepare"
    /usr/bin/time -f '%e %U %S %M' -o m.res "$@" >/dev/null
    awk -v n="$name" '{ printf "%s: wall %.2f s, processor %.2f s, peak %.1f MiB\n", n, $1, $2 + $3, $4 / 1024 }' m.res
}
fi

# --- 8. decoding on every core -------------------------------------------------------------------
if [ -z "${ONLY:-}" ] || [ "$ONLY" = decode ]; then
fresh_game; ours_game >/dev/null; verify inst-game game.list
fresh_game; single_game >/dev/null; verify inst-game game.list
fresh_object; single_object >/dev/null; verify inst-object object.list
echo "game: $(du -sm game | cut -f1) MiB in $(wc -l <game.list) files, published $(du -sm srv/game | cut -f1) MiB" >&2
echo "load before 8: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
compare "8a one 256 MiB object, every core vs the single pass" every_object single_object fresh_object no
compare "8b one 256 MiB object, every core vs curl | lbzip2 -d -n$cores | tee | md5sum" every_object lbzip2_object fresh_object no
compare "8c 5,000 x 4-64 KiB in batches, every core vs the single pass" every_batch single_batch fresh_batch no
compare "8d fresh install of the 1 GiB game, every core vs the single pass" ours_game single_game fresh_game no
echo "load after 8a-8d: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
for d in 0 1; do
    resources "8e object, DECODERS=$d" fresh_object env DECODERS=$d bash -c "cd inst-object && '$drv' run '$base/object/'"
    resources "8e batches, DECODERS=$d" fresh_batch env DECODERS=$d bash -c "cd inst-batch && '$drv' run '$base/batch/'"
    resources "8e game, DECODERS=$d" fresh_game env DECODERS=$d bash -c "cd inst-game && '$drv' run '$base/game/'"
done
resources "8e object, curl alone, to the file lbzip2 then decodes" fresh_object bash -c "curl -s '$object_url' >peer-object/in.bz2"
resources "8e object, lbzip2 -d -n$cores of the file" true lbzip2 -d -n"$cores" -k -f peer-object/in.bz2
# How it scales: every core and the single pass, each held to one and to two processors.
for cpus in 0 0,1; do
    n=$(( $(tr -cd , <<<"$cpus" | wc -c) + 1 ))
    [ "$n" -le "$cores" ] || continue
    taskset_ours() { taskset -c "$cpus" env DECODERS=0 bash -c "cd inst-object && '$drv' run '$base/object/'"; }
    taskset_single() { taskset -c "$cpus" env DECODERS=1 bash -c "cd inst-object && '$drv' run '$base/object/'"; }
    compare "8f one 256 MiB object on $n processor(s), every core vs the single pass" taskset_ours taskset_single fresh_object no
    taskset_ours_game() { taskset -c "$cpus" env DECODERS=0 bash -c "cd inst-game && '$drv' run '$base/game/'"; }
    taskset_single_game() { taskset -c "$cpus" env DECODERS=1 bash -c "cd inst-game && '$drv' run '$base/game/'"; }
    compare "8f the 1 GiB game on $n processor(s), every core vs the single pass" taskset_ours_game taskset_single_game fresh_game no
done
echo "load after 8: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
fi
[ "${ONLY:-}" = decode ] && exit 0

# --- 9. zstd objects ----------------------------------------------------------------------------
# The 1 GiB game of 8 and the 256 MiB object of 4 published with packforge --codec zstd (its default
# level; the publisher's time is printed once), against the same on the bzip2 publication and the
# object against curl | zstd -dc | tee | md5sum; the sizes of both publications; peak memory. Then an
# object of 160 MiB mixing stretches of incompressible bytes (1-3 MiB) with text: bzip2 on every
# core against the single pass.
if [ -z "${ONLY:-}" ] || [ "$ONLY" = zstd ]; then
publish_zstd() { # name
    [ -f "srv/$1-zstd/done" ] && return
    rm -rf "srv/$1-zstd"
    local t0
    t0=$(now_us)
    "$root/build/bin/packforge" publish --codec zstd "$1" "srv/$1-zstd" >/dev/null
    echo "$1: packforge publish --codec zstd took $(( ($(now_us) - t0) / 1000000 )) s on $cores cores" >&2
    cp "$root/server/download.php" "srv/$1-zstd/"
    touch "srv/$1-zstd/done"
}
publish_zstd game
publish_zstd object
make_set mixed 1 167772160 167772160 1 7 2097152
publish mixed
objects_bytes() { find "$1" -name '*.bz2' -o -name '*.zst' | tr '\n' '\0' | du -cb --files0-from=- | tail -n1 | cut -f1; }
bz=$(objects_bytes srv/game)
zs=$(objects_bytes srv/game-zstd)
awk -v a="$bz" -v b="$zs" 'BEGIN { printf "9a objects of the 1 GiB game: bzip2 %.1f MiB, zstd %.1f MiB, zstd/bzip2 %.3f\n", a / 1048576, b / 1048576, b / a }'
zstd_object_url="$base/object-zstd/d0/file%200.bin.zst"
zstd_game() { (cd inst-game && DECODERS=0 "$drv" run "$base/game-zstd/"); }
zstd_object() { (cd inst-object && DECODERS=0 "$drv" run "$base/object-zstd/"); }
zstd_peer_object() { curl -s "$zstd_object_url" | zstd -dc | tee peer-object/file | md5sum; }
fresh_mixed() { rm -rf inst-mixed && mkdir inst-mixed; }
every_mixed() { (cd inst-mixed && DECODERS=0 "$drv" run "$base/mixed/"); }
single_mixed() { (cd inst-mixed && DECODERS=1 "$drv" run "$base/mixed/"); }
fresh_game; zstd_game >/dev/null; verify inst-game game.list
fresh_object; zstd_object >/dev/null; verify inst-object object.list
fresh_mixed; every_mixed >/dev/null; verify inst-mixed mixed.list
echo "load before 9: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
compare "9b fresh install of the 1 GiB game, zstd vs bzip2 publication, every core" zstd_game ours_game fresh_game no
compare "9c one 256 MiB object, zstd, vs curl | zstd -dc | tee | md5sum" zstd_object zstd_peer_object fresh_object no
compare "9d one 160 MiB object of mixed stretches, bzip2, every core vs the single pass" every_mixed single_mixed fresh_mixed no
resources "9e game, zstd, DECODERS=0" fresh_game env DECODERS=0 bash -c "cd inst-game && '$drv' run '$base/game-zstd/'"
resources "9e object, zstd, DECODERS=0" fresh_object env DECODERS=0 bash -c "cd inst-object && '$drv' run '$base/object-zstd/'"
for d in 0 1; do
    resources "9e mixed object, bzip2, DECODERS=$d" fresh_mixed env DECODERS=$d bash -c "cd inst-mixed && '$drv' run '$base/mixed/'"
done
echo "load after 9: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
fi
[ "${ONLY:-}" = zstd ] && exit 0

# --- 7. the launcher's window -------------------------------------------------------------------
# A configured copy of the launcher sits in the folder it installs into (it installs into its own
# folder), on its own X server and session bus. A run has ended once the launcher has used no
# processor time for a second, the state file is there where the run writes one, and the bus has
# carried a taskbar update: the final steps always send one, and the last one's time on the bus is
# the end of the run. The window is then closed; its time counts from the launch.
launcher_in() { # folder server-folder
    cp "$root/build/bin/launcher" "$1/launcher"
    "$root/build/bin/packforge" settings "$1/launcher" --address "$base/$2/" --game-path game \
        --shortcut-name Bench --no-shortcut 1 >/dev/null
}

tree_kib() { # pid: the resident memory of the process and all its descendants
    ps -e -o pid=,ppid=,rss= | awk -v root="$1" '{ up[$1] = $2; rss[$1] = $3 }
        END { for (p in up) { q = p; while (q != root && q in up && q > 1) q = up[q]; if (q == root) s += rss[p] }
              print s + 0 }'
}

# Walking the process table costs processor time the run would miss, so the timed rounds leave it
# to a run of their own: with SAMPLE_MEMORY=1 the peak of the tree goes to win.peak.
window_run() { # folder state-file-expected(yes|no) -> microseconds on stdout
    local dir=$1 state=$2 t0 pid mon cpu last=-1 quiet=0 peak=0 now hwm end
    : >bus.log
    dbus-monitor --session "type='signal',interface='com.canonical.Unity.LauncherEntry'" >bus.log 2>/dev/null &
    mon=$!
    sleep 0.3
    t0=$(now_us)
    (cd "$dir" && HOME="$data/home" exec ./launcher >/dev/null 2>launcher.err) &
    pid=$!
    # Until the launcher is quiet the poll starts no process (no awk, no sleep): it would take
    # processor time from the run it measures.
    local -a stat
    local tick
    exec {tick}<> <(:)
    while read -r -a stat 2>/dev/null <"/proc/$pid/stat"; do
        cpu=$((stat[13] + stat[14]))
        if [ "${SAMPLE_MEMORY:-0}" = 1 ]; then
            now=$(tree_kib "$pid")
            ((now > peak)) && peak=$now
        fi
        if [ "$cpu" = "$last" ]; then quiet=$((quiet + 1)); else quiet=0; last=$cpu; fi
        if ((quiet >= 10)) && { [ "$state" = no ] || [ -f "$dir/data.dat" ]; } && grep -q 'interface=com.canonical.Unity.LauncherEntry' bus.log; then
            break
        fi
        read -rt 0.1 -u "$tick" || :
    done
    exec {tick}<&-
    hwm=$(awk '/^VmHWM/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0)
    ((hwm > peak)) && peak=$hwm
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    kill "$mon" 2>/dev/null || true
    wait "$mon" 2>/dev/null || true
    [ "${SAMPLE_MEMORY:-0}" = 1 ] && echo "$peak" >win.peak
    if grep -q '\] ' "$dir/launcher.err"; then
        echo "bench: the launcher in $dir showed a message box:" >&2
        cat "$dir/launcher.err" >&2
        exit 1
    fi
    end=$(grep 'interface=com.canonical.Unity.LauncherEntry' bus.log | tail -n1 | sed 's/.*time=\([0-9.]*\).*/\1/')
    if [ -z "$end" ]; then
        echo "bench: the launcher in $dir ended without a taskbar update:" >&2
        cat "$dir/launcher.err" >&2
        exit 1
    fi
    awk -v e="$end" -v s="$t0" 'BEGIN { printf "%d\n", e * 1e6 - s }'
}

window_startup() { # folder -> microseconds from the launch to a mapped window
    local dir=$1 t0 t1 pid
    t0=$(now_us)
    (cd "$dir" && HOME="$data/home" exec ./launcher >/dev/null 2>launcher.err) &
    pid=$!
    until xdotool search --onlyvisible --name '^Varnoth$' >/dev/null 2>&1; do
        kill -0 "$pid" 2>/dev/null || { echo "bench: the launcher in $dir ended before its window showed:" >&2
            cat "$dir/launcher.err" >&2; exit 1; }
        sleep 0.005
    done
    t1=$(now_us)
    sleep 1 # its quick run
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo $((t1 - t0))
}

compare_window() { # name window engine prepare-window prepare-engine
    "$5"; "$3" >/dev/null # the page cache, as the engine's comparisons have it
    alternate "$wrounds" "$2" "$4" "timed $3" "$5" | awk -v n="$1" '{
        printf "%s: window %.3f s, engine %.3f s, window/engine %.2f, difference %+.3f s\n", n, $1 / 1e6, $2 / 1e6, $3, ($1 - $2) / 1e6 }'
}

wrounds=${WINDOW_ROUNDS:-$rounds}
mkdir -p home xvfb
rm -f xvfb/display xvfb/bus xvfb/bus.pid # written by the two servers once they listen
Xvfb -displayfd 3 -screen 0 1100x800x24 -nolisten tcp 3>xvfb/display 2>xvfb/log &
xvfb_pid=$!
until [ -s xvfb/display ]; do sleep 0.05; done
export DISPLAY=":$(cat xvfb/display)"
dbus-daemon --session --fork --print-address=3 --print-pid=4 3>xvfb/bus 4>xvfb/bus.pid
until [ -s xvfb/bus.pid ]; do sleep 0.05; done
dbus_pid=$(cat xvfb/bus.pid)
DBUS_SESSION_BUS_ADDRESS=$(head -n1 xvfb/bus)
export DBUS_SESSION_BUS_ADDRESS

fresh_object_window() { rm -rf inst-object-win && mkdir inst-object-win && launcher_in inst-object-win object; }
window_object() { window_run inst-object-win yes; }
fresh_batch_window() { rm -rf inst-batch-win && mkdir inst-batch-win && launcher_in inst-batch-win batch; }
window_batch() { window_run inst-batch-win yes; }
fresh_inst_object() { rm -rf inst-object && mkdir inst-object; }
fresh_inst_batch() { rm -rf inst-batch && mkdir inst-batch; }
# The 100,000 files are current in small/: the full check starts without a state file, the quick
# run a state file with the published timestamp.
launcher_in small small
no_state() { rm -f small/data.dat; }
keep_state() { cp inst-object-win/data.dat small/data.dat; } # every file has the same timestamp
window_small_full() { window_run small no; } # nothing fetched: no state file is written
window_small_quick() { window_run small no; }
engine_small_full() { (cd small && "$drv" run "$base/small/"); }
engine_small_quick() { (cd small && "$drv" run "$base/small/" quick); }
nothing() { :; }

peak_of() { # prepare run -> the peak KiB of the window's process tree in one more run
    "$1"
    SAMPLE_MEMORY=1 "$2" >/dev/null
    cat win.peak
}

compare_window "7a window, fresh install of one 256 MiB object" window_object ours_object fresh_object_window fresh_inst_object
verify inst-object-win object.list
if declare -F zstd_game >/dev/null; then
    fresh_game_window() { rm -rf inst-game-win && mkdir inst-game-win && launcher_in inst-game-win game-zstd; }
    window_game() { window_run inst-game-win yes; }
    compare_window "7g window, fresh install of the 1 GiB game from its zstd publication" window_game zstd_game \
        fresh_game_window fresh_game
    verify inst-game-win game.list
fi
peak_object=$(peak_of fresh_object_window window_object)
compare_window "7b window, fresh install of 5,000 x 4-64 KiB" window_batch ours_batch fresh_batch_window fresh_inst_batch
verify inst-batch-win batch.list
peak_batch=$(peak_of fresh_batch_window window_batch)
compare_window "7c window, full check of 100,000 files, nothing to fetch" window_small_full engine_small_full no_state nothing
compare_window "7d window, start-up quick run of 100,000 files, nothing to fetch" window_small_quick engine_small_quick keep_state nothing
peak_small=$(peak_of keep_state window_small_quick)
startups=()
for ((i = 0; i < wrounds; i++)); do startups+=("$(window_startup inst-object-win)"); done
printf '%s\n' "${startups[@]}" | median | awk '{ printf "7e window start-up to a mapped window: %.3f s\n", $1 / 1e6 }'
awk -v a="$peak_object" -v b="$peak_batch" -v c="$peak_small" 'BEGIN {
    printf "7f peak memory of the window process tree: %.1f MiB (7a), %.1f MiB (7b), %.1f MiB (7d)\n", a / 1024, b / 1024, c / 1024 }'
