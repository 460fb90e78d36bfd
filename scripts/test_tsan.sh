#!/usr/bin/env bash
# Builds the tests whose threads meet with ThreadSanitizer into build-tsan (or BUILD_DIR) and
# runs them: the reader thread and the device link, the serial and USB transports, the plate
# simulator and its tool, the record command, which runs them all in one process, and the
# database's import and rebuild, which read the files on every core.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build-tsan}
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S . -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTENSA42_TSAN=ON -DTENSA42_GUI=OFF -DTENSA42_BENCH=OFF
fi
cmake --build "$build_dir" -j"$(nproc)" --target test_core_acquisition test_core_sim test_cli test_tools test_store
# A report fails the test (exit status 66), also in the tools the tests start.
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 ${TSAN_OPTIONS:-}"
ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)" \
  -R '^((DeviceLink|SerialLink|SerialTransport|UsbLink|UsbTransport|PlateSimulator|PlateSimTool|Record)\.|Backends/Store\..*/Sqlite)'
