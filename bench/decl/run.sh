#!/usr/bin/env bash
# Generator benchmark for functions and variables alone: the tool's time on
# packages of 2,500, 10,000 and 40,000 features and, against their goals,
# the tool's time over the time the C compiler takes to check the largest
# binding, the scaling, and the peak memory over the package size (the
# measures of bench/generator/run.sh). Exits 1 when a goal is missed.
#   run.sh [BUILDDIR]   (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
gribo=$build/gribo
cc=${CC:-cc}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$root/bench/generator/lib.sh"

decls () { awk -v n="$1" -v pkg="$2" -v hdr="$3" -f "$here/gen.awk"; }

family_goals functions-variables decls 2500 10000 40000
if [ "$missed" -ne 0 ]; then
  echo "goals missed: $missed"
  exit 1
fi
echo "every goal met"
