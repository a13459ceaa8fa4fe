#!/bin/sh
# build-old-launcher.sh SOURCE_DIR COMMIT OUT: the launcher binary of an earlier commit, built from
# its own sources (git archive) in a folder beside OUT and copied to OUT. The build tree keeps it:
# CMake runs this again only when OUT is gone.
set -eu
src=$1 commit=$2 out=$3
dir=$(dirname "$out")/old-launcher-$commit
rm -rf "$dir/src"
mkdir -p "$dir/src"
git -C "$src" archive "$commit" | tar -x -C "$dir/src"
cmake -S "$dir/src" -B "$dir/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLAUNCHER_TESTS=OFF \
    -DLAUNCHER_WEBENGINE=OFF >"$dir/configure.log"
cmake --build "$dir/build" --target launcher -j2 >"$dir/build.log" || { tail -40 "$dir/build.log" >&2; exit 1; }
cp "$dir/build/bin/launcher" "$out"
