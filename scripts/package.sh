#!/usr/bin/env bash
# Makes the Debian package tensa42_VERSION_amd64.deb with CPack from a release build folder
# (default build/; configured and built first when it is not there yet). Prints the package's
# path as its last line.
#
#   scripts/package.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-${BUILD_DIR:-build}}
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  BUILD_DIR=$build_dir bash scripts/build.sh >&2
fi
if grep -Eq '^TENSA42_(SANITIZE|TSAN|FUZZ):BOOL=ON' "$build_dir/CMakeCache.txt"; then
  echo "package.sh: $build_dir is a sanitizer build; package a release build" >&2
  exit 2
fi
# Only what changed since the last build is made again.
cmake --build "$build_dir" -j"$(nproc)" >&2
rm -f "$build_dir"/tensa42_*.deb
(cd "$build_dir" && cpack -G DEB) >&2
package=$(ls "$build_dir"/tensa42_*_*.deb)
realpath "$package"
