#!/usr/bin/env bash
# Generator benchmark: four families of packages (constants and
# enumerations, functions and variables, typedef-heavy, shaped like a
# library header), each at three sizes (1x, 4x, 16x). For each family it
# prints the tool's times and, against their goals, the tool's time over
# the time `cc -fsyntax-only` takes on the same binding, the scaling at 4x
# and 16x, and the peak memory over the package size. Exits 1 when a goal
# is missed. Each time is the best of RUNS runs (default 3; see lib.sh).
#   run.sh [BUILDDIR]   (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
if [ ! -x "$build/gribo" ]; then
  cmake -S "$root" -B "$build" >/dev/null
  cmake --build "$build" -j "$(nproc)" --target gribo >/dev/null
fi
build=$(cd "$build" && pwd)
gribo=$build/gribo
cc=${CC:-cc}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$here/lib.sh"

family () { awk -v family="$1" -v n="$2" -v pkg="$3" -v hdr="$4" -f "$here/family.awk"; }
consts () { family consts "$@"; }
decls () { awk -v n="$1" -v pkg="$2" -v hdr="$3" -f "$root/bench/decl/gen.awk"; }
typedefs () { family typedefs "$@"; }
header () { family header "$@"; }

family_goals constants-enumerations consts 10000 40000 160000
family_goals functions-variables decls 2500 10000 40000
family_goals typedef-heavy typedefs 1000 4000 16000
family_goals header-shaped header 16 64 256
if [ "$missed" -ne 0 ]; then
  echo "goals missed: $missed"
  exit 1
fi
echo "every goal met"
