#!/usr/bin/env bash
# Runs each program on our engine and on lua5.1, side by side, and prints
# the time ratio (engine / lua5.1, best of RUNS runs, default 3) and the
# peak memory ratio; bigtable is the 10^6-entry table.
# Needs lua5.1 (apt-get install lua5.1), for this benchmark only.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${BUILD:-build-engine}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target engine_bench_host >/dev/null
host="$build/engine_bench_host"
command -v lua5.1 >/dev/null || { echo "lua5.1 is not installed" >&2; exit 1; }
runs=${RUNS:-3}
measure() {  # best of $runs: prints "seconds kilobytes"
  local best="" t m
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s%N)
    /usr/bin/time -f "%M" -o /tmp/engine_bench.$$ "$@" >/dev/null
    end=$(date +%s%N)
    t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
    read -r m < /tmp/engine_bench.$$
    if [ -z "$best" ] || awk -v a="$t" -v b="${best%% *}" 'BEGIN { exit !(a < b) }'; then best="$t $m"; fi
  done
  echo "$best"
}
printf "%-10s %9s %9s %7s %9s\n" program engine lua5.1 ratio mem-ratio
for prog in bench/engine/programs/*.lua; do
  name=$(basename "$prog" .lua)
  read -r te me < <(measure "$host" "$prog")
  read -r tl ml < <(measure lua5.1 "$prog")
  ratio=$(awk -v a="$te" -v b="$tl" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
  mem=$(awk -v a="$me" -v b="$ml" 'BEGIN { printf "%.2f", a / b }')
  printf "%-10s %8ss %8ss %7s %9s\n" "$name" "$te" "$tl" "$ratio" "$mem"
done
rm -f /tmp/engine_bench.$$
