#!/usr/bin/env bash
# Builds launcher.exe and packforge.exe for 64-bit Windows on a Debian machine: installs MinGW-w64
# and Wine (as root, only what is missing), cross-builds the libraries (scripts/windows-deps.sh,
# cached in build-windows/deps), then the two programs into build-windows/bin. Both are single
# static executables that need nothing but Windows' own DLLs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/windows-deps.sh
# The build runs packforge.exe under Wine to write the default skin into the launcher.
export WINEPREFIX=$PWD/build-windows/wine WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
cmake --preset windows >/dev/null
targets=(packforge)
cmake --build --preset windows --target help | grep -q '^launcher:' && targets+=(launcher)
nice cmake --build --preset windows --target "${targets[@]}"
for t in "${targets[@]}"; do
    file "build-windows/bin/$t.exe"
done
