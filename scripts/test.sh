#!/usr/bin/env bash
# Sets everything up, builds, and runs every test; from a release build also the Debian package
# (made, checked with lintian, installed, tried and removed: scripts/check-package.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh "$@"
build_dir=${BUILD_DIR:-build}
(cd "$build_dir" && ctest --output-on-failure -j"${JOBS:-$(nproc)}")
# Once, not again in the sanitizer builds.
if ! grep -Eq '^TENSA42_(SANITIZE|TSAN|FUZZ):BOOL=ON|^TENSA42_GUI:BOOL=OFF' \
  "$build_dir/CMakeCache.txt"; then
  bash scripts/check-package.sh "$build_dir"
fi
