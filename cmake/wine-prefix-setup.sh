#!/bin/sh
# Prepares the Wine prefix the Windows tests run in: finish wineboot's first-run
# setup before any test starts (tests started meanwhile saw the built-in
# programs stall for seconds) and make the prefix report Windows 10.
here=$(dirname "$0")
. "$(dirname "$0")/wine-prefix.sh"
"$here/wine-run.sh" wineboot -u || exit 1
/usr/lib/wine/wineserver -w
"$here/wine-run.sh" winecfg /v win10 || exit 1
/usr/lib/wine/wineserver -w
exit 0
