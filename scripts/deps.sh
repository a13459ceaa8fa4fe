#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need; only what is missing.
set -euo pipefail
packages=(
    cmake ninja-build g++ pkg-config
    libcurl4-openssl-dev libbz2-dev libzstd-dev libssl-dev libpugixml-dev libicu-dev libsodium-dev
    qt6-base-dev qt6-tools-dev qt6-tools-dev-tools qt6-webengine-dev libgl-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    php-cli php-bz2 bzip2 lbzip2 zstd curl time xvfb xauth xdotool x11-utils imagemagick hyperfine
    fonts-dejavu-core fonts-urw-base35 fonts-hosny-amiri
)
# The Windows build (scripts/windows.sh): MinGW-w64, Wine to run its tests, Debian's sources of
# the libraries it cross-builds.
if [ -n "${WINDOWS:-}" ]; then
    packages+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
        wine wine64 dpkg-dev googletest ccache autoconf automake libtool)
fi
# The fuzz targets (scripts/fuzz.sh) need clang and its libFuzzer/sanitizer runtime.
if [ -n "${FUZZ:-}" ]; then
    packages+=(clang libclang-rt-dev)
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
