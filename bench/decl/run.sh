#!/usr/bin/env bash
# Generator benchmark for functions and variables: the tool's time on
# packages of 2,500, 10,000 and 40,000 features, the ratio of the largest
# to the smallest (goal: at most 20), and beside it the time the C compiler
# takes to check the binding of the largest (goal: the tool at most a
# quarter of it). Each time is the best of RUNS runs (default 3).
#   run.sh [BUILDDIR]   (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
gribo=$build/gribo
cc=${CC:-cc}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

runs=${RUNS:-3}
seconds () { # seconds COMMAND...: best wall time of $runs runs
  local t0 t1 i best=""
  for ((i = 0; i < runs; i++)); do
    t0=$(date +%s.%N)
    "$@" >/dev/null
    t1=$(date +%s.%N)
    best=$(awk -v a="$t0" -v b="$t1" -v m="$best" 'BEGIN { d = b - a; print (m == "" || d < m) ? d : m }')
  done
  echo "$best"
}

declare -A time
for n in 2500 10000 40000; do
  awk -v n=$n -v pkg="$work/b$n.pkg" -v hdr="$work/bench.h" -f "$here/gen.awk"
  time[$n]=$(seconds "$gribo" -n bench -o "$work/b$n.c" "$work/b$n.pkg")
  printf "tool, %6d functions and variables: %8.3f s\n" $n "${time[$n]}"
done
div () { awk -v a="$1" -v b="$2" 'BEGIN { print a / b }'; }
ratio=$(div "${time[40000]}" "${time[2500]}")
printf "ratio 40000/2500: %.2f (goal: at most 20)\n" "$ratio"
if ! "$cc" -fsyntax-only -w -I"$root/lib" -I"$root/lua/include" -I"$work" "$work/b2500.c" 2>"$work/cc.err"; then
  echo "the binding does not compile:"; head -20 "$work/cc.err"; exit 1
fi
ctime=$(seconds "$cc" -fsyntax-only -w -I"$root/lib" -I"$root/lua/include" -I"$work" "$work/b40000.c")
printf "cc -fsyntax-only on the binding of 40000: %8.3f s\n" "$ctime"
printf "tool / compiler: %.3f (goal: at most 0.25)\n" "$(div "${time[40000]}" "$ctime")"
