#!/usr/bin/env bash
# Feeds random packages full of declarations, functions and variables to the
# tool built with the sanitizers, for the given number of seconds (default
# 60). A run passes when the tool exits with status 0 within its time limit,
# with no sanitizer report and no internal error of the generator; each
# failing package is kept under fuzz/decl/failures/.
#   run.sh [SECONDS [BUILDDIR]]   (default build dir: build-decl-asan)
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-60}
build=${2:-$root/build-decl-asan}
gribo=$build/gribo
[ -x "$gribo" ] || { echo "no tool at $gribo (cmake -DGRIBO_SANITIZE=ON -B build-decl-asan)"; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1

end=$(( $(date +%s) + seconds ))
runs=0
failures=0
seed=$RANDOM
while [ "$(date +%s)" -lt "$end" ]; do
  seed=$((seed + 1))
  awk -v seed=$seed -v n=$((RANDOM % 40 + 1)) -f "$here/mutate.awk" >"$work/f.pkg"
  for mode in "" -P; do
    timeout 20 "$gribo" $mode -n f -o "$work/out.c" "$work/f.pkg" >/dev/null 2>"$work/err"
    status=$?
    runs=$((runs + 1))
    if [ $status -ne 0 ] || grep -qE "internal error|Sanitizer|runtime error" "$work/err"; then
      failures=$((failures + 1))
      mkdir -p "$here/failures"
      cp "$work/f.pkg" "$here/failures/seed$seed.pkg"
      echo "failure (status $status, mode '${mode}') with seed $seed:"
      head -5 "$work/err"
    fi
  done
done
echo "$runs runs, $failures failures"
[ "$failures" -eq 0 ]
