#!/usr/bin/env bash
# Builds the engine fuzz target with clang in build-fuzz and runs it for a
# bounded time: fuzz/engine/run.sh [seconds] (default 600).
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-600}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DGRIBO_FUZZ=ON -DGRIBO_SANITIZE=ON >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target fuzz_dobuffer
corpus=build-fuzz/fuzz-engine-corpus
mkdir -p "$corpus"
cp -n fuzz/engine/seeds/* tests/lang/*.lua "$corpus"/ 2>/dev/null || true
ASAN_OPTIONS=detect_leaks=1 build-fuzz/fuzz_dobuffer -max_total_time="$seconds" -max_len=4096 \
  -timeout=10 -rss_limit_mb=2048 "$corpus"
