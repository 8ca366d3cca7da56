#!/usr/bin/env bash
# missing_parts.sh <gribo source dir>
# A copy of the sources with one part missing or one part unlisted must
# fail to configure, naming the part; the untouched copy configures. The
# check that the embedding step and gribo_add_binding run on what the tool
# wrote refuses a unit without its open or close function.
set -euo pipefail
src=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail () { echo "FAIL: $*" >&2; exit 1; }

copy () {
  rm -rf "$work/src" "$work/build"
  mkdir "$work/src"
  (cd "$src" && tar cf - --exclude='./build*' --exclude='./.git' .) | (cd "$work/src" && tar xf -)
}

# case: what to do to the copy | text the configure error must hold
cases=(
  "rm host/CMakeLists.txt|src/host does not contain a CMakeLists.txt file"
  "rm tests/lib/CMakeLists.txt|tests/lib: the group has no CMakeLists.txt"
  "mkdir tests/extra && touch tests/extra/CMakeLists.txt|groups not listed in its CMakeLists.txt: extra/CMakeLists.txt"
  "rm generator/class.lua|generator: class.lua is missing"
  "touch generator/extra.lua|scripts without a place in the load order: extra.lua"
)
for c in "${cases[@]}"; do
  change=${c%%|*} want=${c#*|}
  copy
  (cd "$work/src" && eval "$change")
  if cmake -S "$work/src" -B "$work/build" >"$work/log" 2>&1; then
    fail "'$change' still configures"
  fi
  tr -s " \n" "  " <"$work/log" | grep -qF "$want" || { cat "$work/log"; fail "'$change': no message with '$want'"; }
done
copy
cmake -S "$work/src" -B "$work/build" >"$work/log" 2>&1 || { cat "$work/log"; fail "the complete copy does not configure"; }

check () { cmake -DUNIT="$work/unit.c" -DNAME=demo -P "$src/cmake/GriboCheckUnit.cmake" >"$work/log" 2>&1; }
open='int gribo_demo_open (lua_State* gribo_S)'
close='void gribo_demo_close (lua_State* gribo_S)'
printf '%s\n{\n return 1;\n}\n%s\n{\n}\n' "$open" "$close" >"$work/unit.c"
check || { cat "$work/log"; fail "a complete unit is refused"; }
printf '%s\n{\n return 1;\n}\n' "$open" >"$work/unit.c"
! check || fail "a unit without its close function passes"
grep -qF "lacks 'void gribo_demo_close" "$work/log" || { cat "$work/log"; fail "no message naming the close function"; }
: >"$work/unit.c"
! check || fail "an empty unit passes"
rm "$work/unit.c"
! check || fail "a missing unit passes"
echo "missing parts: ok"
