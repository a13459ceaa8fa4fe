#!/usr/bin/env bash
# The batch script under load, as it is deployed: nginx in front of PHP-FPM (server/nginx.conf.sample
# and server/php-fpm-pool.conf.sample, without TLS) on a free loopback port, started as the current
# user from a temporary folder, stopped at the end.
#   bench/load.sh [SECONDS_PER_CASE] [CONNECTIONS]     defaults: 90 s, 50 connections
# Two cases, small and large objects, each a batch of about 18 MiB as the launcher sends it: wrk
# POSTs the real request body; every reply is checked for status 200 and its exact length. Prints
# requests/s, errors (must be 0) and the largest RSS of a PHP-FPM worker seen during each case.
# Then a table of hostile requests, each of which must get a clear refusal. Exits non-zero when a
# request failed or a refusal was missing. Installs nginx, php-fpm, php-bz2 and wrk when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-90}
connections=${2:-50}

need=()
for p in nginx-light php-fpm php-bz2 wrk bzip2 curl php-cli; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
done
# nginx-light or the full nginx both do.
if [[ " ${need[*]} " == *" nginx-light "* ]] && command -v nginx >/dev/null; then
    need=("${need[@]/nginx-light/}")
fi
if [ -n "${need[*]// /}" ]; then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends ${need[*]}
fi
fpm=$(ls /usr/sbin/php-fpm* | sort -V | tail -1)

work=$(mktemp -d /tmp/launcher-load-XXXXXX)
nginx_pid=
fpm_pid=
sampler_pid=
stop() {
    [ -n "$sampler_pid" ] && kill "$sampler_pid" 2>/dev/null || true
    [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null || true
    [ -n "$fpm_pid" ] && kill "$fpm_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap stop EXIT
[ -z "${LOAD_KEEP:-}" ] || trap - EXIT

port=$(php -r '$s = stream_socket_server("tcp://127.0.0.1:0"); echo explode(":", stream_socket_get_name($s, false))[1];')
root=$work/www
mkdir -p "$root/small" "$root/large" "$work/tmp" "$work/log"
cp server/download.php "$root/"

# Objects: incompressible content, so the object size is the content size. Small: 2,300 objects
# of 8 KiB; large: 2 objects of 9 MiB. Both batches are about 18 MiB, like the launcher's.
echo "writing objects..."
for i in $(seq 1 2300); do head -c 8192 /dev/urandom >"$root/small/o$i.bz2"; done
for i in 1 2; do head -c $((9 << 20)) /dev/urandom >"$root/large/o$i.bz2"; done
body_for() { # names joined by "*", bzip2-compressed, percent-encoded as the launcher sends them
    printf '%s' "$1" | bzip2 -9 | php -r 'echo "files=" . rawurlencode(stream_get_contents(STDIN));'
}
small_names=$(for i in $(seq 1 2300); do printf 'small/o%s.bz2*' "$i"; done)
for i in $(seq 1 2300); do echo "$root/small/o$i.bz2"; done >"$work/small.files"
printf '%s\n' "$root/large/o1.bz2" "$root/large/o2.bz2" >"$work/large.files"
body_for "${small_names%\*}" >"$work/small.body"
body_for "large/o1.bz2*large/o2.bz2" >"$work/large.body"
small_size=$((2300 * 8192))
large_size=$((2 * (9 << 20)))

cat >"$work/fpm.conf" <<EOF
[global]
pid = $work/fpm.pid
error_log = $work/log/fpm.log
daemonize = no

$(sed -e "s|@SOCKET@|$work/fpm.sock|" -e "s|@USER@|$(id -un)|" -e "s|@GROUP@|$(id -gn)|" -e "s|@ROOT@|$root|" server/php-fpm-pool.conf.sample)
EOF

# Workers of a master started by root would otherwise run as nobody, who cannot reach the socket.
user_line=
[ "$(id -u)" -ne 0 ] || user_line="user $(id -un) $(id -gn);"
cat >"$work/nginx.conf" <<EOF
$user_line
worker_processes 2;
pid $work/nginx.pid;
error_log $work/log/error.log warn;
daemon off;
events { worker_connections 1024; }
http {
    include /etc/nginx/mime.types;
    access_log off;
    client_body_temp_path $work/tmp/body;
    fastcgi_temp_path $work/tmp/fastcgi;
    proxy_temp_path $work/tmp/proxy;
    uwsgi_temp_path $work/tmp/uwsgi;
    scgi_temp_path $work/tmp/scgi;
    server {
        listen 127.0.0.1:$port;
        root $root;
        autoindex off;
        gzip off;
        location / { try_files \$uri =404; }
        location ~ \.bz2\$ { default_type application/octet-stream; types { } try_files \$uri =404; }
        location = /download.php {
            client_max_body_size 4m;
            include /etc/nginx/fastcgi_params;
            fastcgi_param SCRIPT_FILENAME \$document_root\$fastcgi_script_name;
            fastcgi_pass unix:$work/fpm.sock;
            fastcgi_buffering on;
            fastcgi_max_temp_file_size 64m;
            fastcgi_read_timeout 300s;
            fastcgi_send_timeout 300s;
            client_header_timeout 20s;
            client_body_timeout 20s;
            send_timeout 60s;
        }
        location ~ \.php\$ { return 404; }
        location ~ /\. { return 404; }
    }
}
EOF

root_flag=()
[ "$(id -u)" -ne 0 ] || root_flag=(--allow-to-run-as-root)
"$fpm" --fpm-config "$work/fpm.conf" --nodaemonize "${root_flag[@]}" &
fpm_pid=$!
nginx -c "$work/nginx.conf" -e "$work/log/error.log" &
nginx_pid=$!
# Up when the script itself answers (a GET is refused with 405).
for _ in $(seq 1 100); do
    [ "$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/download.php")" = 405 ] && break
    sleep 0.1
done
[ "$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/download.php")" = 405 ] ||
    { echo "the server did not come up" >&2; cat "$work/log/"*; exit 1; }

worker_rss() { # the largest RSS (KiB) among the FPM workers now
    ps -o rss= --ppid "$fpm_pid" 2>/dev/null | sort -n | tail -1
}

failed=0
bad=0
check_reply() { # one reply, byte for byte: the objects in list order
    curl -s --data-binary @"$work/$1.body" "http://127.0.0.1:$port/download.php" |
        cmp -s - <(cat $(cat "$work/$1.files")) || { echo "$1: a reply differs from the objects" >&2; bad=$((bad + 1)); }
}
run_case() {
    local name=$1 body=$2 expected=$3
    bad=0
    # No response() hook: wrk would gather each 18 MiB body for it. wrk counts statuses other than
    # 2xx and socket errors (a cut or stalled reply); one reply is compared byte for byte before
    # the load and one after it.
    cat >"$work/$name.lua" <<EOF
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
local f = io.open("$body", "rb"); wrk.body = f:read("*a"); f:close()
EOF
    # Sampled once a second while the load runs.
    (while true; do worker_rss >>"$work/$name.rss"; sleep 1; done) &
    sampler_pid=$!
    check_reply "$name" "$body"
    wrk -t"$((connections < 2 ? 1 : 2))" -c"$connections" -d"${seconds}s" --timeout 120s -s "$work/$name.lua" \
        "http://127.0.0.1:$port/download.php" >"$work/$name.wrk" 2>&1 || true
    check_reply "$name" "$body"
    kill "$sampler_pid" 2>/dev/null || true
    wait "$sampler_pid" 2>/dev/null || true
    sampler_pid=
    local rps requests errors non2xx rss
    rps=$(awk '/Requests\/sec/ {print $2}' "$work/$name.wrk")
    requests=$(awk '/requests in/ {print $1}' "$work/$name.wrk")
    errors=$(awk '/Socket errors/ {gsub(",", ""); s = $4 + $6 + $8 + $10} END {print s + 0}' "$work/$name.wrk")
    non2xx=$(awk '/Non-2xx/ {print $4}' "$work/$name.wrk")
    rss=$(sort -n "$work/$name.rss" | tail -1)
    printf '%-6s objects: %s requests in %ss, %s requests/s, %s MiB/s, errors %s (socket %s, non-2xx %s, wrong replies %s), largest PHP-FPM worker RSS %s KiB\n' \
        "$name" "$requests" "$seconds" "$rps" "$(awk "BEGIN {printf \"%.0f\", $rps * $expected / 1048576}")" \
        "$((errors + ${non2xx:-0} + ${bad:-0}))" "$errors" "${non2xx:-0}" "${bad:-0}" "$rss"
    [ "$((errors + ${non2xx:-0} + ${bad:-0}))" -eq 0 ] || { failed=1; cat "$work/$name.wrk"; }
}

echo "=== load: $connections concurrent batch requests, ${seconds}s per case, nginx + PHP-FPM on 127.0.0.1:$port"
echo "idle PHP-FPM worker RSS: $(worker_rss) KiB"
run_case small "$work/small.body" "$small_size"
run_case large "$work/large.body" "$large_size"

echo "=== hostile requests"
# name, curl arguments (the request), expected status, expected start of the reply
hostile() {
    local name=$1 status=$2 start=$3
    shift 3
    local got body
    got=$(curl -s -o "$work/reply" -w '%{http_code}' --max-time 30 "$@" || echo 000)
    body=$(head -c 120 "$work/reply" | tr '\n\0' '  ')
    if [ "$got" = "$status" ] && [[ "$body" == "$start"* ]] && ! head -c 3 "$work/reply" | grep -q BZh; then
        printf '  ok    %-28s %s  %s\n' "$name" "$got" "$body"
    else
        printf '  FAIL  %-28s %s  %s (wanted %s "%s")\n' "$name" "$got" "$body" "$status" "$start"
        failed=1
    fi
}
post_list() { # a batch request whose name list is the given bytes (printf format)
    printf "$1" | bzip2 | php -r 'echo "files=" . rawurlencode(stream_get_contents(STDIN));' >"$work/hostile.body"
}
url=http://127.0.0.1:$port
post_list '../download.php.bz2'
hostile "traversal" 403 'Refused: "../download.php.bz2"' --data-binary @"$work/hostile.body" "$url/download.php"
post_list 'small/../../etc/passwd.bz2'
hostile "traversal inside a folder" 403 'Refused:' --data-binary @"$work/hostile.body" "$url/download.php"
post_list '/etc/passwd.bz2'
hostile "absolute name" 403 'Refused: "/etc/passwd.bz2" is not a relative path' --data-binary @"$work/hostile.body" "$url/download.php"
post_list 'C:\\\\Windows\\\\win.ini.bz2'
hostile "drive name" 403 'Refused:' --data-binary @"$work/hostile.body" "$url/download.php"
post_list 'small/o1.bz2\0../../etc/passwd.bz2'
hostile "NUL byte in a name" 403 'Refused: "small/o1.bz2?../../etc/passwd.bz2" contains a control character' --data-binary @"$work/hostile.body" "$url/download.php"
post_list 'small/o1.bz2*php://filter/resource=download.php.bz2'
hostile "stream wrapper" 403 'Refused:' --data-binary @"$work/hostile.body" "$url/download.php"
head -c $((64 << 20)) /dev/zero | tr '\0' 'a' | bzip2 -9 | php -r 'echo "files=" . rawurlencode(stream_get_contents(STDIN));' >"$work/hostile.body"
hostile "inflating list (64 MiB)" 413 'Bad request: the file list is longer than' --data-binary @"$work/hostile.body" "$url/download.php"
(for i in $(seq 1 100000); do printf 'small/o1.bz2*'; done) | head -c -1 | bzip2 | php -r 'echo "files=" . rawurlencode(stream_get_contents(STDIN));' >"$work/hostile.body"
hostile "100,000 names" 413 'Bad request: more than 65536 names' --data-binary @"$work/hostile.body" "$url/download.php"
printf 'files=not%%20bzip2' >"$work/hostile.body"
hostile "list that is not bzip2" 400 'Bad request: the file list is not complete bzip2 data' --data-binary @"$work/hostile.body" "$url/download.php"
hostile "no list" 400 'Bad request: no file list' --data-binary 'other=1' "$url/download.php"
hostile "GET of the script" 405 'Bad request: send the file list by POST' "$url/download.php"
head -c $((5 << 20)) /dev/zero >"$work/hostile.body"
hostile "body over 4 MiB" 413 '<html>' --data-binary @"$work/hostile.body" "$url/download.php"
hostile "path traversal in the URL" 400 '<html>' --path-as-is "$url/../../etc/passwd"
hostile "another script" 404 '<html>' "$url/other.php"
hostile "hidden file" 404 '<html>' "$url/.htpasswd"
exit $failed
