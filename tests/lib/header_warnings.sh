#!/usr/bin/env bash
# The runtime's header leaves its includers' warnings alone, and generated
# bindings compile without warnings all the same.
#   header_warnings.sh GRIBO CC CXX INCLUDE_DIR...
set -u
gribo=$1 cc=$2 cxx=$3
shift 3
incs=()
for d in "$@"; do incs+=("-I$d"); done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
fail=0
flags=(-c -Wall -Wextra -Wunused-parameter -Werror)

compile() {  # compile LANG FILE: status of a C99 or C++17 compile
  if [ "$1" = c ]; then "$cc" -std=c99 "${flags[@]}" "${incs[@]}" -x c "$2" -o /dev/null 2>"$tmp/log"
  else "$cxx" -std=c++17 "${flags[@]}" "${incs[@]}" -x c++ "$2" -o /dev/null 2>"$tmp/log"; fi
}

# a user's file: the unused parameter is still an error; with the parameter
# used, the same file compiles (so the failure is the warning's)
printf '#include "gribo.h"\nint f(int u){return 0;}\n' >user.c
printf '#include "gribo.h"\nint f(int u){(void)u;return 0;}\n' >used.c
for lang in c cxx; do
  if compile $lang user.c; then echo "$lang: gribo.h silences -Wunused-parameter"; fail=1; fi
  if ! compile $lang used.c; then echo "$lang: control file does not compile:"; cat log; fail=1; fi
done

# bindings whose frame functions have nothing to do with their state: no
# user types, no global to remove at close
printf '' >empty.pkg
printf '$#define K 1\nmodule m {\n#define K\n}\n' >inmodule.pkg
printf '$#define K 1\n$typedef struct P P;\nclass P {\n};\n' >onlyclass.pkg
for pkg in empty inmodule onlyclass; do
  if ! "$gribo" -o $pkg.c $pkg.pkg; then echo "$pkg: no binding"; fail=1; continue; fi
  for lang in c cxx; do
    if [ $pkg = onlyclass ] && [ $lang = c ]; then continue; fi
    if ! compile $lang $pkg.c; then echo "$pkg ($lang): warnings:"; cat log; fail=1; fi
  done
done
exit $fail
