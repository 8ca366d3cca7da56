#!/usr/bin/env bash
# Builds the engine fuzz target with clang in build-fuzz and runs it for a
# bounded time: fuzz/engine/run.sh [seconds] (default 600).
# The target is compiled directly from the engine sources, so that the run
# does not depend on the rest of the tree configuring.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-600}
out=build-fuzz/engine
mkdir -p "$out/obj"
flags=(-std=c++17 -O1 -g -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
       -Ilua/include)
objs=()
for src in lua/src/*.cpp fuzz/engine/fuzz_dobuffer.cpp; do
  obj="$out/obj/$(basename "$src" .cpp).o"
  if [ ! -f "$obj" ] || [ "$src" -nt "$obj" ] || [ -n "$(find lua/src lua/include -name '*.h' -newer "$obj")" ]; then
    clang++ "${flags[@]}" -c "$src" -o "$obj"
  fi
  objs+=("$obj")
done
clang++ -fsanitize=fuzzer,address,undefined "${objs[@]}" -o "$out/fuzz_dobuffer"
corpus="$out/corpus"
mkdir -p "$corpus"
cp -n fuzz/engine/seeds/* tests/lang/*.lua "$corpus"/ 2>/dev/null || true
ASAN_OPTIONS=detect_leaks=1 "$out/fuzz_dobuffer" -max_total_time="$seconds" -max_len=4096 \
  -timeout=10 -rss_limit_mb=2048 "$corpus"
