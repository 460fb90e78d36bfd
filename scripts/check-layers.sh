#!/usr/bin/env bash
# Checks that every include in src/ points down the layers. Prints each offending include and
# exits 1 when there is one.
#
#   src/core       the Qt-free library. Inside it, a folder includes only itself and the folders
#                  before it in this order (core/version.h, made by CMake, is for every folder):
core_order="model acquisition analysis datafiles measurement sim reports render"
#                  render draws what an analysis found and runs none: of the analysis it
#                  includes only these data and kinematics headers, and no report that runs one.
render_may_use="core/analysis/phase_mark.h core/analysis/kinematics.h core/analysis/results.h core/analysis/athlete_baseline.h"
render_may_not_use="core/reports/analysis_report.h"
#   src/store      Qt Core and Qt SQL: the core and itself, no widgets
#   src/web        the web view: the core, the store and itself, Qt Network and Qt HTTP Server;
#                  no widgets, no painting (pictures come from the command line's Qt part)
#   src/gui/toolkit  Qt only; of the program, the drawing seam and the text codec of the core
toolkit_may_use="core/render/draw_surface.h core/datafiles/cp1252.h"
#   src/gui/features, src/gui/dialogs, src/gui/resources  everything below, never gui/app
#   src/gui/app    the program
#   src/cli, src/tools  the core, the store, the web view and the toolkit; no features, dialogs
#                  or app
set -u
cd "$(dirname "$0")/../src" || exit 2

# Layer of a file or include path, and what that layer may include ("core/x" for core folders).
allowed() {
  local from=$1 to=$2
  case "$from" in
    core/*)
      local fdir=${from#core/}; fdir=${fdir%%/*}
      [[ $to == core/* ]] || return 1
      [ "$to" = "core/version.h" ] && return 0
      local tdir=${to#core/}; tdir=${tdir%%/*}
      if [ "$fdir" = render ]; then
        [[ " $render_may_not_use " == *" $to "* ]] && return 1
        [ "$tdir" = analysis ] && { [[ " $render_may_use " == *" $to "* ]]; return; }
      fi
      local d
      for d in $core_order; do
        [ "$d" = "$tdir" ] && return 0
        [ "$d" = "$fdir" ] && return 1
      done
      return 1 ;;
    store/*) [[ $to == core/* || $to == store/* ]] ;;
    web/*) [[ $to == core/* || $to == store/* || $to == web/* ]] ;;
    gui/toolkit/*)
      [[ $to == gui/toolkit/* ]] && return 0
      [[ " $toolkit_may_use " == *" $to "* ]] ;;
    gui/features/* | gui/dialogs/* | gui/resources/*) [[ $to != gui/app/* ]] ;;
    gui/app/*) return 0 ;;
    cli/* | tools/*) [[ $to != gui/features/* && $to != gui/dialogs/* && $to != gui/app/* && $to != gui/resources/* ]] ;;
    *) return 1 ;;
  esac
}

bad=0
# Every include of every file as FILE:LINE:TEXT, the files in name order.
while IFS=: read -r f line inc; do
  if [[ $inc =~ \#include\ *\<(Q[A-Za-z]*) ]]; then
    case "$f" in
      core/*) echo "$f:$line: Qt in the core: $inc"; bad=1 ;;
      store/* | web/*) [[ ${BASH_REMATCH[1]} =~ ^Q(Widget|Dialog|Painter|Image|Pixmap|Gui|Application|Svg) ]] &&
        { echo "$f:$line: widgets in ${f%%/*}: $inc"; bad=1; } ;;
    esac
  elif [[ $inc =~ \#include\ *\"([^\"]+)\" ]]; then
    to=${BASH_REMATCH[1]}
    [[ $to == */* ]] || continue # a header beside the file
    if [ ! -e "$to" ] && [ ! -e "$to.in" ]; then # .in: made by CMake
      echo "$f:$line: not a path below src/: $to"; bad=1
    elif ! allowed "$f" "$to"; then
      if [[ $f == core/render/* && ($to == core/analysis/* || $to == core/reports/*) ]]; then
        echo "$f:$line: the drawing runs no analysis, it takes the phases as data: $to"
      else
        echo "$f:$line: reaches up: $to"
      fi
      bad=1
    fi
  fi
done < <(find core store web gui cli tools \( -name '*.h' -o -name '*.cpp' \) -print0 2>/dev/null |
         sort -z | xargs -0 grep -n '#include' /dev/null)

[ "$bad" -eq 0 ] && echo "layers: ok"
exit "$bad"
