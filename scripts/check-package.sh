#!/usr/bin/env bash
# Makes the Debian package from a release build (scripts/package.sh), checks it with lintian,
# installs it into this machine with apt-get, tries the installed programs, manual page and
# completion, and removes the package again (unless it was installed before).
#
#   scripts/check-package.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-${BUILD_DIR:-build}}
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi

package=$(bash scripts/package.sh "$build_dir" | tail -n 1)
echo "package: $package"
lintian --fail-on error "$package"

was_installed=0
dpkg-query -W -f='${Status}' tensa42 2>/dev/null | grep -q "install ok installed" && was_installed=1
work=$(mktemp -d)
finish() {
  rm -rf "$work"
  if [ "$was_installed" -eq 0 ]; then
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get remove -y -q tensa42 >/dev/null
    echo "package removed again"
  else
    echo "tensa42 was installed before; the new package stays installed"
  fi
}
trap finish EXIT
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$package" >/dev/null

fail() { echo "check-package: $*" >&2; exit 1; }
for program in tensa42 tensa42-cli tensa42-plate-sim; do
  version=$(/usr/bin/$program --version | head -n 1)
  echo "$version"
  [[ $version == "$program "[0-9]* ]] || fail "$program --version printed '$version'"
done
# A jump from the installed simulator, recorded and measured by the installed tool.
/usr/bin/tensa42-plate-sim -o "$work/jump.raw" 'stand 75 kg 3 s, cmj 0.30 m, stand 2 s' \
  >/dev/null 2>&1
/usr/bin/tensa42-cli acquire --mode fill --limit 7000 --kind power --body-mass 75 --offset 103 \
  --gain 1.25 -i "$work/jump.raw" -o "$work/jump.v42" >/dev/null
(cd "$work" && /usr/bin/tensa42-cli metrics --format csv jump.v42) | tee "$work/metrics.csv"
grep -q '^jump.v42,' "$work/metrics.csv" || fail "metrics gave no row for the jump"
for page in tensa42 tensa42-cli tensa42-plate-sim; do
  man -w "$page" || fail "no manual page $page"
done
# The completion as bash-completion loads it on the first Tab.
completed=$(bash -c '
  source /usr/share/bash-completion/bash_completion
  __load_completion tensa42-cli || exit 1
  COMP_WORDS=(tensa42-cli met); COMP_CWORD=1; COMP_LINE="tensa42-cli met"; COMP_POINT=15
  function=$(complete -p tensa42-cli | sed -n "s/.*-F \([^ ]*\).*/\1/p")
  "$function" tensa42-cli met tensa42-cli
  echo "${COMPREPLY[*]}"')
echo "tensa42-cli met<Tab>: $completed"
[ "$completed" = "metrics" ] || fail "completion of 'tensa42-cli met' gave '$completed'"
echo "package check: ok"
