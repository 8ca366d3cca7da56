#!/usr/bin/env bash
# Builds the tool's fuzz target with clang and runs it for the given number
# of seconds (default 600), starting from the example and test packages.
# Usage: fuzz/generator/run.sh [seconds]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-600}
build=$root/build-fuzz-gen
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DGRIBO_FUZZ=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_generator
corpus=$build/fuzz-generator-corpus
mkdir -p "$corpus"
cp "$root"/examples/*.pkg "$corpus"/ 2>/dev/null || true
cp "$root"/fuzz/generator/seeds/* "$corpus"/ 2>/dev/null || true
cd "$build"
ASAN_OPTIONS=detect_leaks=1 "$build/fuzz_generator" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=4096 \
  -dict="$root/fuzz/generator/package.dict" "$corpus"
