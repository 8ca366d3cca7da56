#!/usr/bin/env bash
# Feeds random packages full of declarations, functions and variables to the
# tool built with the sanitizers, for the given number of seconds (default
# 60); the tool is configured and built first. A run passes when the tool
# ends within its time limit with status 0, having written its binding, or
# with status 1, having reported a user error ("** gribo: ") and left no
# binding; a sanitizer report, an internal error, any other status or a
# binding left by a failed run is a failure. Each failing package is kept
# under fuzz/decl/failures/.
#   run.sh [SECONDS [BUILDDIR]]   (default build dir: build-decl-asan)
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-60}
build=${2:-$root/build-decl-asan}
cmake -S "$root" -B "$build" -DGRIBO_SANITIZE=ON >/dev/null &&
  cmake --build "$build" -j "$(nproc)" --target gribo >/dev/null ||
  { echo "cannot build the tool in $build"; exit 2; }
gribo=$build/gribo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1

# Why the run of the current package failed, or nothing.
verdict() {
  local status=$1
  if grep -qE "internal error|Sanitizer|runtime error" "$work/err"; then
    echo "internal error or sanitizer report"
  elif [ "$status" -eq 0 ]; then
    [ "$mode" = -P ] || [ -s "$work/out.c" ] || echo "status 0 without a binding"
  elif [ "$status" -eq 1 ]; then
    grep -q "^\*\* gribo: " "$work/err" || echo "status 1 without a message"
    [ -e "$work/out.c" ] && echo "status 1 leaving a binding"
  else
    echo "status $status"
  fi
}

end=$(( $(date +%s) + seconds ))
runs=0
failures=0
seed=$RANDOM
while [ "$(date +%s)" -lt "$end" ]; do
  seed=$((seed + 1))
  awk -v seed=$seed -v n=$((RANDOM % 40 + 1)) -f "$here/mutate.awk" >"$work/f.pkg"
  for mode in "" -P; do
    rm -f "$work/out.c"
    timeout 20 "$gribo" $mode -n f -o "$work/out.c" "$work/f.pkg" >/dev/null 2>"$work/err"
    status=$?
    runs=$((runs + 1))
    why=$(verdict $status)
    if [ -n "$why" ]; then
      failures=$((failures + 1))
      mkdir -p "$here/failures"
      cp "$work/f.pkg" "$here/failures/seed$seed.pkg"
      echo "failure ($why, mode '${mode}') with seed $seed:"
      head -5 "$work/err"
    fi
  done
done
echo "$runs runs, $failures failures"
[ "$failures" -eq 0 ]
