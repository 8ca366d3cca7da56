# Helpers of the generator benchmarks (sourced): timing, peak memory and
# the goal lines. Each time is the best of RUNS runs (default 3; three
# times as many at a family's smallest size, whose runs are short); at a
# family's largest size the tool and the compiler run in turn. A missed
# goal is counted in $missed; the caller exits non-zero when it is not 0.
runs=${RUNS:-3}
missed=0

# one_seconds COMMAND...: wall time of one run, output discarded
one_seconds () {
  local t0 t1
  t0=$(date +%s.%N)
  "$@" >/dev/null
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }'
}

# least A B: the smaller of two times (A may be empty: none yet)
least () { awk -v d="$2" -v m="$1" 'BEGIN { print (m == "" || d < m) ? d : m }'; }

# best_seconds COMMAND...: best wall time of $runs runs, output discarded
best_seconds () {
  local i best=""
  for ((i = 0; i < runs; i++)); do
    best=$(least "$best" "$(one_seconds "$@")")
  done
  echo "$best"
}

# best_pair A B: the best wall times of $runs runs each of the commands A
# and B (names of functions), run in turn so that both meet the same load
# on the machine; sets best_a and best_b
best_pair () {
  local i
  best_a=""
  best_b=""
  for ((i = 0; i < runs; i++)); do
    best_a=$(least "$best_a" "$(one_seconds "$1")")
    best_b=$(least "$best_b" "$(one_seconds "$2")")
  done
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
    if [ "$n" = "$large" ]; then
      # the largest: the tool and the compiler on its binding, in turn
      "$gribo" -n bench -o "$work/$name$n.c" "$work/$name$n.pkg" >/dev/null
      checks_binding "$work/$name$n.c" "$work"
      large_tool () { "$gribo" -n bench -o "$work/$name$large.c" "$work/$name$large.pkg"; }
      large_cc () { "$cc" -fsyntax-only -w -I"$root/lib" -I"$root/lua/include" -I"$work" "$work/$name$large.c"; }
      best_pair large_tool large_cc
      tool[$n]=$best_a
      t=$best_b
    elif [ "$n" = "$small" ]; then
      # a short run: more tries, so that a busy moment does not make the
      # scaling look worse than it is
      tool[$n]=$(runs=$((3 * runs)) best_seconds "$gribo" -n bench -o "$work/$name$n.c" "$work/$name$n.pkg")
    else
      tool[$n]=$(best_seconds "$gribo" -n bench -o "$work/$name$n.c" "$work/$name$n.pkg")
    fi
    printf "  tool, size %6d (%8d bytes): %7.3f s\n" "$n" "$(wc -c < "$work/$name$n.pkg")" "${tool[$n]}"
  done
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
