#!/usr/bin/env bash
# Times the tool on synthetic packages of 10,000, 40,000 and 160,000
# constructs (defines, enumerations, typedefs, verbatim lines, modules) and
# prints the ratio of the largest to the smallest time: 16 is linear, the
# goal is at most 20. Each time is the best of RUNS runs (default 3).
# Usage: bench/generator/run.sh [build directory, default build]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
tool=$build/gribo
if [ ! -x "$tool" ]; then
  cmake -S "$root" -B "$build" >/dev/null
  cmake --build "$build" -j "$(nproc)" --target gribo >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# package N: N constructs, in groups of five kinds
make_package() {
  awk -v n="$1" 'BEGIN {
    for (i = 0; i < n; i += 5) {
      printf "#define C%d @ c%d\n", i, i
      printf "enum e%d { E%d_A, E%d_B @ b%d = 2, E%d_C };\n", i, i, i, i, i
      printf "typedef unsigned long int t%d;\n", i
      printf "$$#ifdef HAVE_%d\n", i
      printf "module m%d {\n #define D%d\n enum { M%d };\n}\n", i, i, i
    }
  }'
}

runs=${RUNS:-3}
time_of() { # best wall time of $runs runs
  local start end i best=""
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s.%N)
    "$tool" -o "$work/out.c" "$1"
    end=$(date +%s.%N)
    best=$(awk -v a="$start" -v b="$end" -v m="$best" 'BEGIN { d = b - a; print (m == "" || d < m) ? d : m }')
  done
  awk -v t="$best" 'BEGIN { printf "%.3f", t }'
}

declare -A t
for n in 10000 40000 160000; do
  make_package $n > "$work/p$n.pkg"
  t[$n]=$(time_of "$work/p$n.pkg")
  printf "%7d constructs: %8s s\n" $n "${t[$n]}"
done
awk -v a="${t[10000]}" -v b="${t[160000]}" \
  'BEGIN { printf "ratio 160000/10000: %.1f (linear: 16, goal: at most 20)\n", b / (a > 0 ? a : 0.001) }'
