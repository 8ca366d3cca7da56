#!/usr/bin/env bash
# Builds the string-library fuzz target with clang (libFuzzer, ASan, UBSan)
# in build-fuzz-lualib and runs it for a bounded time:
#   fuzz/lualib/run.sh [seconds]
# It compiles the sources directly, so it does not depend on the rest of the
# project configuring for a fuzz build.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
build=build-fuzz-lualib
mkdir -p "$build/obj"
flags="-std=c++17 -g -O1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -Ilua/include"
# Objects older than their source or than any header are rebuilt.
headers=$(ls -t lua/src/*.h lua/include/*.h lua/lib/*.h | head -1)
sources="$(ls lua/src/*.cpp) lua/lib/lauxlib.cpp lua/lib/baselib.cpp lua/lib/strlib.cpp fuzz/lualib/strlib_fuzz.cpp"
objects=$(for f in $sources; do echo "$build/obj/$(echo "$f" | tr / _).o"; done)
echo $sources | tr ' ' '\n' |
  xargs -P "$(nproc)" -I{} sh -c 'o='"$build"'/obj/$(echo {} | tr / _).o
    if [ "$o" -nt {} ] && [ "$o" -nt '"$headers"' ]; then exit 0; fi
    clang++ '"$flags"' -c {} -o "$o"'
clang++ -fsanitize=fuzzer,address,undefined $objects -o "$build/fuzz_lualib"
corpus="$build/corpus"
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
