#!/usr/bin/env bash
# The soak run: scripts/soak.sh [MINUTES] (default 5). Force and power tests, every report,
# Copy All, Export xml and Save through the main window on the simulated plate, memory printed
# every minute. TENSA42_SOAK_PACE (readings per ms, default 6) and TENSA42_SOAK_MARGIN_MB
# (default 4) tune it; BUILD_DIR as for build.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
cmake --build "$build_dir" --target test_gui_features
export TENSA42_SOAK_MINUTES=${1:-5}
# The offscreen platform's note on every file dialog is no error.
QT_QPA_PLATFORM=offscreen "$build_dir/tests/test_gui_features" \
  --gtest_also_run_disabled_tests --gtest_filter='PlateSoak.*' \
  2> >(grep -v 'does not support propagateSizeHints' >&2)
