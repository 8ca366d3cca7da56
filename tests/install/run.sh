#!/usr/bin/env bash
# run.sh package <gribo build dir> [sanitizer flags]
#   installs the build into a temporary prefix; builds consumer/ against it
#   with find_package, and a host with pkg-config and plain compiler lines.
# run.sh subdirectory <gribo source dir> [sanitizer flags]
#   builds consumer/ with gribo as a subfolder of the project.
# Then runs the host and the interpreter, and checks that the binding is
# made again when a file the package includes changes, and that a package
# with an error fails the build.
set -euo pipefail
mode=$1 dir=$(cd "$2" && pwd) sanitize=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail () { echo "FAIL: $*" >&2; exit 1; }
jobs=4

cp -r "$here/consumer" "$work/src"
flags=(-DCMAKE_C_FLAGS="$sanitize" -DCMAKE_CXX_FLAGS="$sanitize" -DCMAKE_EXE_LINKER_FLAGS="$sanitize")
case $mode in
  package)
    prefix=$work/prefix
    cmake --install "$dir" --prefix "$prefix" >/dev/null
    for f in bin/gribo bin/lua include/gribo/lua.h include/gribo/lualib.h \
             include/gribo/lauxlib.h include/gribo/luadebug.h include/gribo/gribo.h \
             lib/cmake/gribo/griboConfig.cmake lib/pkgconfig/gribo-lua.pc \
             lib/pkgconfig/gribo-runtime.pc share/man/man1/gribo.1; do
      [ -e "$prefix/$f" ] || fail "not installed: $f"
    done
    flags+=(-DCMAKE_PREFIX_PATH="$prefix")
    ;;
  subdirectory)
    flags+=(-DGRIBO_SOURCE_DIR="$dir")
    [ -n "$sanitize" ] && flags+=(-DGRIBO_SANITIZE=ON)
    ;;
  *) fail "unknown mode $mode" ;;
esac

build=$work/build
# headers left in the binary folder by an older layout are never included
mkdir -p "$build"
for h in counter_bind.h counter_cxx_bind.h; do echo '#error stale header' >"$build/$h"; done
cmake -S "$work/src" -B "$build" "${flags[@]}" >/dev/null
cmake --build "$build" -j "$jobs" >"$work/log" 2>&1 || { cat "$work/log"; fail "consumer build"; }
if [ "$mode" = subdirectory ]; then
  # a user's project gets no test, benchmark or example targets of gribo
  if cmake --build "$build" --target help | grep -E 'engine_tests|gribo_lib_tests|geometry_app|bench'; then
    fail "test targets in a user's project"
  fi
fi

for app in app app_cxx; do
  out=$("$build/$app" "$work/src/script.lua") || fail "$app"
  [ "$out" = "next=2 total=10 limit=10" ] || fail "$app printed: $out"
done
out=$("$build/counter_lua_interp" -e 'print(counter_total(3), counter_next())') || fail "interpreter"
[ "$out" = "6	1" ] || fail "interpreter printed: $out"

# A file included through the package changes: the binding is made again.
sed -i 's|^\(int counter_reset *(int to);\)|\1 /* gribo_export */|' "$work/src/counter.h"
grep -q 'counter_reset.*gribo_export' "$work/src/counter.h" || fail "the header change was not made"
cmake --build "$build" -j "$jobs" >"$work/log" 2>&1 || { cat "$work/log"; fail "rebuild"; }
out=$("$build/counter_lua_interp" -e 'counter_next() print(counter_reset(7), counter_next())') || fail "interpreter after the change"
[ "$out" = "1	8" ] || fail "after the header change the interpreter printed: $out"

# A package with an error fails the build and leaves no binding.
echo 'int broken (;' >>"$work/src/more.pkg"
if cmake --build "$build" -j "$jobs" >"$work/log" 2>&1; then
  cat "$work/log"; fail "a package with an error built"
fi
grep -q 'parse error' "$work/log" || { cat "$work/log"; fail "no message for the error"; }

if [ "$mode" = package ]; then
  # plain compiler lines through pkg-config
  export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
  cd "$work/src"
  sed -i '$d' more.pkg
  "$prefix/bin/gribo" -o "$work/bind.c" -H "$work/counter_bind.h" counter.pkg
  # shellcheck disable=SC2046
  cc $sanitize -Werror -I. -I"$work" app.c counter.c "$work/bind.c" -o "$work/app" \
     $(pkg-config --cflags --libs gribo-runtime) || fail "pkg-config build"
  out=$("$work/app" script.lua) || fail "pkg-config app"
  [ "$out" = "next=2 total=10 limit=10" ] || fail "pkg-config app printed: $out"
fi
echo "install.$mode: ok"
