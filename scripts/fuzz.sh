#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer) in
# build-fuzz and runs one of them for a given time, one process on one core.
#
#   scripts/fuzz.sh TARGET SECONDS [LIBFUZZER OPTIONS...]
#
# TARGET is data_file, configuration, decoder, sim_script or force_export. The run starts from
# fuzz/corpus/TARGET; new inputs go to build-fuzz/corpus/TARGET, and at the end those that add
# coverage are merged into fuzz/corpus/TARGET (MERGE=0 skips that). An input that makes the
# target fail is written to fuzz/regressions/TARGET/: keep it there, the replay test runs it.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 2 ]; then
    sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
fi
target=$1
seconds=$2
shift 2
case "$target" in
data_file | configuration | decoder | sim_script | force_export) ;;
*)
    echo "fuzz.sh: unknown target '$target'" >&2
    exit 2
    ;;
esac

build=${BUILD_DIR:-build-fuzz}
if [ ! -f "$build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTENSA42_FUZZ=ON -DTENSA42_GUI=OFF -DTENSA42_TESTS=OFF -DTENSA42_BENCH=OFF
fi
cmake --build "$build" -j2 --target "fuzz_$target"

corpus=fuzz/corpus/$target
work=$build/corpus/$target
regressions=fuzz/regressions/$target
mkdir -p "$corpus" "$work" "$regressions"
status=0
"$build/fuzz/fuzz_$target" "$work" "$corpus" -max_total_time="$seconds" \
    -artifact_prefix="$regressions/" -print_final_stats=1 "$@" || status=$?
if [ "${MERGE:-1}" = 1 ]; then
    "$build/fuzz/fuzz_$target" -merge=1 "$corpus" "$work" 2>&1 | grep -E "MERGE-OUTER: [0-9]+ new files" || true
fi
exit $status
