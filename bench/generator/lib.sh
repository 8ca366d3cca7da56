# Helpers of the generator benchmarks (sourced): timing, peak memory and
# the goal lines. Each time is the best of RUNS runs (default 3). A missed
# goal is counted in $missed; the caller exits non-zero when it is not 0.
runs=${RUNS:-3}
missed=0

# best_seconds COMMAND...: best wall time of $runs runs, output discarded
best_seconds () {
  local t0 t1 i best=""
  for ((i = 0; i < runs; i++)); do
    t0=$(date +%s.%N)
    "$@" >/dev/null
    t1=$(date +%s.%N)
    best=$(awk -v a="$t0" -v b="$t1" -v m="$best" 'BEGIN { d = b - a; print (m == "" || d < m) ? d : m }')
  done
  echo "$best"
}

# peak_kb COMMAND...: the peak resident memory of one run, in KB
peak_kb () {
  if [ ! -x /usr/bin/time ]; then
    echo "benchmark: /usr/bin/time (Debian package time) is needed for peak memory" >&2
    exit 2
  fi
  /usr/bin/time -f "%M" -o "$work/peak" "$@" >/dev/null
  cat "$work/peak"
}

ratio () { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / (b > 0 ? b : 0.001) }'; }

# goal WHAT VALUE LIMIT: one line saying whether VALUE <= LIMIT
goal () {
  if awk -v v="$2" -v l="$3" 'BEGIN { exit !(v <= l) }'; then
    printf "  %-44s %8s  (goal: at most %s) met\n" "$1" "$2" "$3"
  else
    printf "  %-44s %8s  (goal: at most %s) MISSED\n" "$1" "$2" "$3"
    missed=$((missed + 1))
  fi
}

# checks_binding C_FILE HEADER_DIR: the binding compiles as C (else exit 1)
checks_binding () {
  if ! "$cc" -fsyntax-only -w -I"$root/lib" -I"$root/lua/include" -I"$2" "$1" 2>"$work/cc.err"; then
    echo "the binding $1 does not compile:"; head -20 "$work/cc.err"; exit 1
  fi
}

# family_goals NAME PKG_GEN SIZES...: times the tool on the packages of the
# sizes (the last 16 times the first, the middle one 4 times), then checks
# the three goals on the largest: the compiler's time on its binding, the
# scaling, the peak memory against the package size. PKG_GEN N PKG HDR
# writes the package of size N and its header.
family_goals () {
  local name=$1 gen=$2 small=$3 mid=$4 large=$5 n t
  declare -A tool
  echo "== $name"
  for n in $small $mid $large; do
    "$gen" "$n" "$work/$name$n.pkg" "$work/bench.h"
    tool[$n]=$(best_seconds "$gribo" -n bench -o "$work/$name$n.c" "$work/$name$n.pkg")
    printf "  tool, size %6d (%8d bytes): %7.3f s\n" "$n" "$(wc -c < "$work/$name$n.pkg")" "${tool[$n]}"
  done
  checks_binding "$work/$name$large.c" "$work"
  t=$(best_seconds "$cc" -fsyntax-only -w -I"$root/lib" -I"$root/lua/include" -I"$work" "$work/$name$large.c")
  printf "  cc -fsyntax-only on the binding of %d: %7.3f s\n" "$large" "$t"
  goal "tool / compiler, size $large" "$(ratio "${tool[$large]}" "$t")" 0.25
  goal "time at 4x / time at 1x" "$(ratio "${tool[$mid]}" "${tool[$small]}")" 5
  goal "time at 16x / time at 1x" "$(ratio "${tool[$large]}" "${tool[$small]}")" 20
  local kb bytes
  kb=$(peak_kb "$gribo" -n bench -o "$work/$name$large.c" "$work/$name$large.pkg")
  bytes=$(wc -c < "$work/$name$large.pkg")
  printf "  peak memory, size %d: %d KB\n" "$large" "$kb"
  goal "peak memory / package size" "$(ratio $((kb * 1024)) "$bytes")" 20
}
