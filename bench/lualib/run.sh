#!/usr/bin/env bash
# Runs each program with our interpreter and with lua5.1 (best of 3 wall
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

best() {  # best wall time in ms of three runs of "$@"
  local best=
  for _ in 1 2 3; do
    local t0 t1
    t0=$(date +%s%N)
    "$@" >/dev/null
    t1=$(date +%s%N)
    local ms=$(( (t1 - t0) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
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
  t_ours=$(best "$ours" -e "$defs" "$prog")
  t_ref=$(best "$ref" -e "$defs" -e "dofile('$here/prelude51.lua')" "$prog")
  ratio=$(awk -v a="$t_ours" -v b="$t_ref" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
  printf "%-18s %10d %10d %7s\n" "$name" "$t_ours" "$t_ref" "$ratio"
done
echo "goal: every ratio at most 1.30"
