#!/usr/bin/env bash
# Runs each program with our interpreter and with lua5.1 (best of 5 wall
# times) and prints the ratio. Usage: bench/lualib/run.sh [builddir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
ours=$(cd "$build" && pwd)/lua
ref=$(command -v lua5.1 || true)
if [ -z "$ref" ]; then
  echo "lua5.1 not found (apt-get install -y lua5.1)" >&2
  exit 1
fi
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
defs="TEXT='$data/text.txt' LINES='$data/lines.txt'"
"$ours" -e "$defs" "$here/gen.lua"

ms_of() {  # wall time in ms of one run of "$@"
  local t0 t1
  t0=$(date +%s%N)
  "$@" >/dev/null
  t1=$(date +%s%N)
  echo $(( (t1 - t0) / 1000000 ))
}

printf "%-18s %10s %10s %7s\n" program "ours(ms)" "lua5.1(ms)" ratio
for prog in "$here"/programs/*.lua; do
  name=$(basename "$prog" .lua)
  a=$("$ours" -e "$defs" "$prog")
  b=$("$ref" -e "$defs" -e "dofile('$here/prelude51.lua')" "$prog")
  if [ "$a" != "$b" ]; then
    echo "$name: results differ (ours $a, lua5.1 $b)" >&2
    exit 1
  fi
  # best of five, the two interpreters alternating so that load hits both alike
  t_ours=; t_ref=
  for _ in 1 2 3 4 5; do
    t=$(ms_of "$ours" -e "$defs" "$prog")
    if [ -z "$t_ours" ] || [ "$t" -lt "$t_ours" ]; then t_ours=$t; fi
    t=$(ms_of "$ref" -e "$defs" -e "dofile('$here/prelude51.lua')" "$prog")
    if [ -z "$t_ref" ] || [ "$t" -lt "$t_ref" ]; then t_ref=$t; fi
  done
  ratio=$(awk -v a="$t_ours" -v b="$t_ref" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
  printf "%-18s %10d %10d %7s\n" "$name" "$t_ours" "$t_ref" "$ratio"
done
echo "goal: every ratio at most 1.30"
