#!/usr/bin/env bash
# Checks that includes point down the layers only:
#   core (acquisition, analysis, datafiles, graphs, measurement, reports, sim; no Qt)
#   < platform < resources and the subsystems' ui/ folders < app.
# The command-line tool and the simulator tool may use the core and the platform only.
# Prints each offending include and exits 1 when there is one.
set -u
cd "$(dirname "$0")/../src" || exit 2
bad=0
report() { echo "$1: $2"; bad=1; }

core_dirs="acquisition analysis datafiles graphs measurement reports sim"
for dir in $core_dirs; do
  for f in $(find "$dir" -name '*.h' -o -name '*.cpp' | grep -v '/ui/'); do
    grep -Hn -E '#include *<Q[A-Za-z]|#include "(platform|resources|app)/|#include "[a-z]+/ui/' "$f" |
      while IFS= read -r line; do echo "core reaches up: $line"; done
  done
done | grep . && bad=1

grep -rHn -E '#include "(app|resources)/|#include "[a-z]+/ui/' platform && bad=1
grep -rHn -E '#include "app/' resources $(find . -type d -name ui) && bad=1
grep -rHn -E '#include "(app|resources)/|#include "[a-z]+/ui/' cli sim/tool && bad=1
# The view draws and dispatches; the frame owns it. No way back from the view to the frame.
grep -Hn '#include "app/main_frame.h"' app/tensa42_view.* && bad=1

[ "$bad" -eq 0 ] && echo "layers: ok"
exit "$bad"
