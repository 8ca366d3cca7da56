#!/usr/bin/env bash
# Compares what the features of a package generate with the expected text.
#   golden.sh GRIBO CASE          CASE.pkg is the package (named geom)
# CASE.out: the registered user types (sorted, one "type: NAME" line each;
# any other line of the registration function as it is) followed by the binding from the first line after the type-registration
# function to the end. CASE.err instead: the exact standard error of a run
# that must stop (with status 1), and nothing on standard output.
# CASE.dump instead: the exact structure dump (-P) of the package named
# on its first line.
set -u
gribo=$1
case=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# run beside the package, so that messages name it without a directory
(cd "$(dirname "$case")" && "$gribo" -n geom "$(basename "$case").pkg") >"$tmp/stdout" 2>"$tmp/stderr"
status=$?

if [ -f "$case.err" ]; then
  diff -u "$case.err" "$tmp/stderr" || exit 1
  if [ $status -ne 1 ]; then echo "exit status $status, not 1"; exit 1; fi
  if [ -s "$tmp/stdout" ]; then echo "unexpected output:"; cat "$tmp/stdout"; exit 1; fi
  exit 0
fi
if [ -f "$case.dump" ]; then
  name=$(sed -n '1s/^Package: //p' "$case.dump")
  "$gribo" -P -n "$name" "$case.pkg" >"$tmp/dump" 2>"$tmp/stderr"
  diff -u "$case.dump" "$tmp/dump" || exit 1
  if [ -s "$tmp/stderr" ]; then cat "$tmp/stderr"; exit 1; fi
  exit 0
fi
if [ -s "$tmp/stderr" ]; then cat "$tmp/stderr"; exit 1; fi
if [ $status -ne 0 ]; then echo "exit status $status"; exit 1; fi
awk '/^static void griboI_reg_types/ { t = 1; next }
     t == 1 && /^}$/ { exit }
     t == 1 && !/^{$/ {
       if (sub(/^ gribo_usertype\(gribo_S,"/, "")) { sub(/"\);$/, ""); print "type: " $0 } else print
     }' \
  "$tmp/stdout" | LC_ALL=C sort >"$tmp/actual"
awk 'p { print } /^static void griboI_reg_types/ { t = 1 }
     t == 1 && /^}$/ { t = 2; if ((getline line) > 0 && line != "") print line; p = 1 }' \
  "$tmp/stdout" >>"$tmp/actual"
diff -u "$case.out" "$tmp/actual"
