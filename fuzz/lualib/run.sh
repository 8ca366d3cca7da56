#!/usr/bin/env bash
# Builds the string-library fuzz target with clang (ASan + UBSan) and runs it
# for a bounded time: fuzz/lualib/run.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
build=build-fuzz-lualib
CC=clang CXX=clang++ cmake -S . -B "$build" -DGRIBO_FUZZ=ON -DGRIBO_SANITIZE=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_lualib
corpus="$build/corpus-lualib"
mkdir -p "$corpus"
seed() { printf "$2" > "$corpus/$1"; }
seed find   '\x01hello world\xff(%%w+) (o)\xff'
seed set    '\x00a]b-c\xff[^]%%a-]+$\xff'
seed bal    '\x00f(a(b)c)d\xff%%b()\xff'
seed gsub   '\x12abc abc\xff(a)(b)\xff<%%2%%1%%>\xff'
seed gsubf  '\x13x=1, y=2\xff(%%w+)=(%%w+)\xff'
seed format '\x04str\xff%%5.2f|%%-8s|%%q|%%x|%%c|%%2$d\xff\x02\x01\x01\x04\x08\x00'
"$build/fuzz_lualib" "$corpus" -max_total_time="$seconds" -max_len=160 -timeout=10 \
  -print_final_stats=1
