#!/usr/bin/env bash
# Sets everything up, builds, and starts the program on the simulated plate.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
if [ -x build/tensa42 ]; then
  exec build/tensa42 --simulate "$@"
fi
exec build/tensa42-cli --help
