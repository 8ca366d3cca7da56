#!/usr/bin/env bash
# Comment removal in linear time: packages of N lines that each open a
# block comment never closed, against N lines of line comments, and the
# same at 2N (one run, side by side). Goal: unclosed comments cost at most
# 8x line comments (quadratic removal cost about 50x); the cost of doubling
# them is printed (on a busy machine it varies too much for a goal).
#   comments.sh [BUILDDIR]   (default: build)
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
gribo=$build/gribo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$here/lib.sh"
lines=80000
awk -v n=$lines 'BEGIN { for (i = 0; i < n; i++) print "/* x" }' >"$work/open1.pkg"
awk -v n=$((2 * lines)) 'BEGIN { for (i = 0; i < n; i++) print "/* x" }' >"$work/open2.pkg"
awk -v n=$lines 'BEGIN { for (i = 0; i < n; i++) print "// x" }' >"$work/line1.pkg"
# each stops at the parse error the unclosed comment leaves: only the
# reading and preprocessing are timed
open1=$(best_seconds "$gribo" -p "$work/open1.pkg" 2>/dev/null)
open2=$(best_seconds "$gribo" -p "$work/open2.pkg" 2>/dev/null)
line1=$(best_seconds "$gribo" -p "$work/line1.pkg" 2>/dev/null)
echo "  $lines lines: unclosed /* ${open1}s, // ${line1}s; $((2 * lines)) lines of /* ${open2}s"
goal "unclosed /* over // ($lines lines)" "$(ratio "$open1" "$line1")" 8
echo "  unclosed /* at 2x over 1x: $(ratio "$open2" "$open1") (2 when linear, 4 when quadratic)"
[ "$missed" -eq 0 ]
