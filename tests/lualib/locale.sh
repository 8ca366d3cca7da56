#!/bin/sh
# Makes the single-byte locale "latin1" (de_DE, ISO-8859-1) in a scratch
# directory with localedef (Debian package locales) and runs locale.lua
# under it:  locale.sh LUA TESTDIR
set -eu
lua=$1
dir=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
if ! localedef -i de_DE -f ISO-8859-1 "$tmp/latin1" >"$tmp/log" 2>&1; then
  echo "localedef could not make the test locale (package locales):" >&2
  cat "$tmp/log" >&2
  exit 1
fi
LOCPATH=$tmp "$lua" "$dir/check.lua" "$dir/locale.lua" -e "finish('locale')"
