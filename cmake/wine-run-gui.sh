#!/bin/sh
# Runs one Windows program that makes windows under Wine, for CTest: with an X
# server of its own (Xvfb) and in a Wine prefix of its own.
#
# Wine's desktop process of a prefix stays bound to the display it first
# started on, and a process on another display cannot create windows in that
# prefix. So these programs get their own prefix, and every run ends that
# prefix's processes (wineserver -k) before its X server goes. Runs of this
# wrapper take turns (CTest RESOURCE_LOCK wine_gui); the first one prepares
# the prefix as cmake/wine-prefix-setup.sh does for the shared one.
here=$(cd "$(dirname "$0")" && pwd)
WINESERVER=${SORVANELLE_WINESERVER:-/usr/lib/wine/wineserver}
# The checkout's prefix (cmake/wine-prefix.sh) with "-gui" after its name.
. "$here/wine-prefix.sh"
WINEPREFIX="$WINEPREFIX-gui"
export WINEPREFIX

(
  flock 9
  if [ ! -f "$WINEPREFIX/.sorvanelle-ready" ]; then
    "$here/wine-prefix-setup.sh" >/dev/null 2>&1 || exit 1
    touch "$WINEPREFIX/.sorvanelle-ready"
  fi
) 9>"${WINEPREFIX}.lock" || { echo "cannot prepare the Wine prefix $WINEPREFIX" >&2; exit 125; }

display_file=$(mktemp) || exit 125
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb=$!
tries=0
while [ ! -s "$display_file" ]; do
  tries=$((tries + 1))
  if [ $tries -gt 100 ] || ! kill -0 $xvfb 2>/dev/null; then
    echo "Xvfb did not start" >&2
    kill $xvfb 2>/dev/null
    rm -f "$display_file"
    exit 125
  fi
  sleep 0.1
done
DISPLAY=":$(head -n 1 "$display_file")"
export DISPLAY
rm -f "$display_file"

"$here/wine-run.sh" "$@"
status=$?
"$WINESERVER" -k 2>/dev/null
"$WINESERVER" -w 2>/dev/null
kill $xvfb 2>/dev/null
wait $xvfb 2>/dev/null
exit $status
