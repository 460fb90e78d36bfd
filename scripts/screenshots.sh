#!/usr/bin/env bash
# Takes pictures of the main window and of every dialog under a virtual X server, for looking
# at the layout. Usage: scripts/screenshots.sh [OUTPUT_DIR] (default build/screenshots).
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/screenshots}")
mkdir -p "$out"
cmake --build "${BUILD_DIR:-build}" --target test_gui_app >/dev/null
test_program=$(realpath "${BUILD_DIR:-build}/tests/test_gui_app")
xvfb-run -a -s "-screen 0 1400x1024x24" bash -c "
  openbox >/dev/null 2>&1 &
  sleep 0.5
  TENSA42_SHOT_DIR='$out' QT_QPA_PLATFORM=xcb '$test_program' --gtest_filter='Screenshots.*'
" >/dev/null
ls "$out"/*.png
