#!/bin/sh
# Runs one Windows program under Wine for CTest.
#
# Wine's first process starts background services (wineserver, services.exe)
# that inherit that process's stdout and stderr; if those are CTest's pipes,
# CTest waits for the services to exit. The program's output therefore goes to
# temporary files that are copied out after it ends.
WINE=${SORVANELLE_WINE:-/usr/lib/wine/wine64}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
. "$(dirname "$0")/wine-prefix.sh"

out=$(mktemp) || exit 125
err=$(mktemp) || exit 125
"$WINE" "$@" </dev/null >"$out" 2>"$err"
status=$?
cat "$out"
cat "$err" >&2
rm -f "$out" "$err"
exit $status
