#!/usr/bin/env bash
# Runs every row of a declarator table (see the table's header) through the
# tool's structure dump and compares the fields, or the error, row by row.
#   declarators.sh GRIBO TABLE
set -u
gribo=$1
table=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
trim () { sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' <<<"$1"; }
failed=0
rows=0
while IFS= read -r line; do
  case $line in '#'*|'') continue ;; esac
  rows=$((rows + 1))
  IFS='|' read -r -a col <<<"$line"
  text=$(trim "${col[0]}")
  kind=$(trim "${col[1]}")
  {
    echo "typedef int myint;"
    echo "void known (Known* k);"
    if [ "$kind" = var ]; then echo "void f ($text);"; else echo "$text ();"; fi
  } >"$tmp/t.pkg"
  "$gribo" -P -n t "$tmp/t.pkg" >"$tmp/out" 2>"$tmp/err"
  first=$(trim "${col[2]}")
  if [ "${first:0:1}" = '!' ]; then
    want="** gribo: ${first:1}."
    got=$(sed -n 2p "$tmp/err")
  else
    if [ "$kind" = var ]; then
      keys=(mod type ptr name dim def ret); pat='^  [a-z]+ = '
    else
      keys=(mod type ptr name lname); pat='^ [a-z]+ = '
    fi
    want=""
    for i in "${!keys[@]}"; do
      want+="${keys[$i]}='$(trim "${col[$((i + 2))]:-}")' "
    done
    got=$(awk '/^Function\{/ { f++ } f == 2' "$tmp/out" | grep -E "$pat" |
          sed -E 's/^ +([a-z]+) = (.*),$/\1=\2/' | grep -E "^($(IFS='|'; echo "${keys[*]}"))=" |
          tr '\n' ' ')
    [ -s "$tmp/err" ] && got+=$(cat "$tmp/err")
  fi
  if [ "$got" != "$want" ]; then
    echo "row '$text' ($kind):"
    echo "  want: $want"
    echo "  got:  $got"
    failed=$((failed + 1))
  fi
done <"$table"
echo "$rows rows, $failed failed"
[ "$failed" -eq 0 ] && [ "$rows" -gt 0 ]
