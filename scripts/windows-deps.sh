#!/usr/bin/env bash
# Cross-builds the libraries the Windows build links (bzip2, zstd, pugixml, curl with Schannel,
# libsodium) from Debian's source packages into build-windows/deps/prefix. Each library leaves a
# stamp; a second run rebuilds nothing. Installs the MinGW-w64 toolchain and Wine first (as root,
# only what is missing).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
WINDOWS=1 scripts/deps.sh

deps=${WINDOWS_DEPS:-$root/build-windows/deps}
prefix=$deps/prefix
toolchain=$root/cmake/windows/mingw-w64.cmake
host=x86_64-w64-mingw32
jobs=$(nproc)
mkdir -p "$deps/src" "$deps/build" "$deps/stamps" "$prefix/include" "$prefix/lib"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache)

# A change of a library's recipe below changes its key, so the library is built again.
declare -A recipe=([bzip2]=1 [libzstd]=1 [pugixml]=1 [curl]=1 [libsodium]=1)

built() { [ "$(cat "$deps/stamps/$1" 2>/dev/null)" = "${recipe[$1]}" ]; }
stamp() { echo "${recipe[$1]}" >"$deps/stamps/$1"; }

# Debian's sources: a deb-src entry for the archive the machine already uses.
ensure_deb_src() {
    apt-cache showsrc bzip2 2>/dev/null | grep -q '^Package:' && return
    local codename sudo_cmd=()
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
        "$codename" | "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
    "${sudo_cmd[@]}" apt-get update -q >&2
}

# Unpacks Debian's source package $1 (patches applied) and prints its folder.
source_of() {
    local dir
    dir=$(find "$deps/src" -maxdepth 1 -type d -name "$1-[0-9]*" | head -n1)
    if [ -z "$dir" ]; then
        ensure_deb_src
        (cd "$deps/src" && apt-get source -q "$1" >&2)
        dir=$(find "$deps/src" -maxdepth 1 -type d -name "$1-[0-9]*" | head -n1)
    fi
    echo "$dir"
}

cmake_cross() {
    local src=$1 build=$2
    shift 2
    nice cmake -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DWINDOWS_DEPS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DBUILD_SHARED_LIBS=OFF "${launcher[@]}" "$@" >"$build.configure.log"
    nice cmake --build "$build" -j "$jobs" >"$build.build.log"
    cmake --install "$build" >/dev/null
}

if ! built bzip2; then
    echo "bzip2..."
    src=$(source_of bzip2)
    out=$deps/build/bzip2
    rm -rf "$out" && mkdir -p "$out"
    for f in blocksort huffman crctable randtable compress decompress bzlib; do
        nice ${launcher:+ccache} $host-gcc-posix -O2 -D_FILE_OFFSET_BITS=64 -c "$src/$f.c" -o "$out/$f.o"
    done
    $host-ar rcs "$prefix/lib/libbz2.a" "$out"/*.o
    cp "$src/bzlib.h" "$prefix/include/"
    stamp bzip2
fi

if ! built libzstd; then
    echo "zstd..."
    src=$(source_of libzstd)
    # The library alone, static, single-threaded (the launcher decodes one object per thread).
    cmake_cross "$src/build/cmake" "$deps/build/libzstd" -DZSTD_BUILD_PROGRAMS=OFF -DZSTD_BUILD_TESTS=OFF \
        -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_STATIC=ON -DZSTD_MULTITHREAD_SUPPORT=OFF -DZSTD_LEGACY_SUPPORT=OFF
    stamp libzstd
fi

if ! built pugixml; then
    echo "pugixml..."
    src=$(source_of pugixml)
    cmake_cross "$src" "$deps/build/pugixml" -DPUGIXML_BUILD_TESTS=OFF
    stamp pugixml
fi

if ! built curl; then
    echo "curl..."
    src=$(source_of curl)
    # HTTP and HTTPS only, TLS by Schannel. The configure checks' answers for this toolchain are
    # kept in cmake/windows/curl-checks.cmake: without them configuring takes minutes.
    checks=()
    [ -f "$root/cmake/windows/curl-checks.cmake" ] && checks=(-C "$root/cmake/windows/curl-checks.cmake")
    cmake_cross "$src" "$deps/build/curl" "${checks[@]}" -DCMAKE_UNITY_BUILD=ON \
        -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF -DHTTP_ONLY=ON \
        -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF \
        -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF -DUSE_LIBIDN2=OFF -DUSE_NGHTTP2=OFF -DUSE_WIN32_IDN=OFF \
        -DCURL_DISABLE_LDAP=ON -DENABLE_UNIX_SOCKETS=OFF -DCURL_CA_PATH=none -DCURL_CA_BUNDLE=none
    stamp curl
fi

if ! built libsodium; then
    echo "libsodium..."
    src=$(source_of libsodium)
    out=$deps/build/libsodium
    rm -rf "$out" && mkdir -p "$out"
    # Debian's source comes without the generated configure script.
    [ -x "$src/configure" ] || (cd "$src" && autoreconf -fi >"$out.autoreconf.log" 2>&1)
    (cd "$out" && CC="${launcher:+ccache }$host-gcc-posix" nice "$src/configure" --host=$host --prefix="$prefix" \
        --disable-shared --enable-static --disable-dependency-tracking >"$out.configure.log" &&
        nice make -j "$jobs" >"$out.build.log" && make install >/dev/null)
    stamp libsodium
fi
echo "Windows libraries in $prefix"
